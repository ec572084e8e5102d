/* Procedure headers and ends. */
%token PROCEDURE 521 LOCALPROCEDURE 537 ENDPROCEDURE 522
%token IN 265 OUTPUT 264 INOUT 524 LOCAL 551
%type <number> procedure_word parameter_mode
%type <text> procedure_name
