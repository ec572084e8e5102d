/* The control-flow statements with a condition. */
%token IF 339 ELSEIF 328 CASE 368 CASE_AT_END 367
