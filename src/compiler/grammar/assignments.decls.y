/* LET, INPUT, OUTPUT and the argument list of a program call. */
%token HEADINGS 271
%type <handle> targets target input_targets output_statement
%type <number> output_end
