/* PARSE: parse-only mode. */
%token PARSE 525
