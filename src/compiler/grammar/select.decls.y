/* SELECT and the subqueries of conditions. */
%token SELECT 301 FROM 261 GROUP 294 HAVING 361 ANY 362
%token <number> EXISTS 413
%type <handle> select_body select_from from_list select_list group_clause having_clause order_clause subquery
%type <number> keep_clause select_distinct
