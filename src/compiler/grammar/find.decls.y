/* FIND: a count, a set description and the result set. */
%token FIND 333
%type <handle> count_all
