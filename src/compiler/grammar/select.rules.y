/* SELECT [DISTINCT] [ALL] (columns | '*') FROM sets [WHERE condition]
   [GROUP BY keys] [HAVING condition] [ORDER BY keys] [KEEP sets] [-> name]
   lists the rows of the selection. The names of the columns are resolved
   once the sets after FROM are known. A subquery is the same selection in
   parentheses, in a context of its own; only SQL-style statements take
   one (4422), and it selects one column. */
statement
  : select_keyword select_body find_target { $$ = PRSSelectStatement($2, PRSTargetName()); }
  ;

select_keyword
  : SELECT { PRS_ACT(PRSOpenSetContext()); PRSStartSelection(); }
  ;

select_body
  : select_distinct select_all select_list FROM { PRSSelectColumns($1, $3); } select_from { $$ = $6; }
  ;

select_distinct
  : %empty { $$ = 0; }
  | DISTINCT { PRSSelectDistinct(); $$ = 1; }
  ;

select_all
  : %empty
  | ALL
  ;

/* '*' is every column of the sets after FROM. */
select_list
  : '*' { $$ = TR_NULL_HANDLE; }
  | { PRSStartOutput(); } columns { $$ = PRSOutputColumns(); }
  ;

select_from
  : from_list group_clause having_clause order_clause keep_clause
      { $$ = PRSShapeSelection($1, $2, $3, $4, $5); }
  ;

from_list
  : from_items { PRS_ACT(PRSResolveSelection()); } where_clause { $$ = PRSSetDescription($3); }
  | '(' from_list ')' { $$ = $2; }
  ;

from_items
  : set_item
  | from_items ',' set_item
  ;

group_clause
  : %empty { $$ = TR_NULL_HANDLE; }
  | GROUP BYE sort_keys { $$ = $3; }
  ;

having_clause
  : %empty { $$ = TR_NULL_HANDLE; }
  | HAVING condition { $$ = $2; }
  ;

order_clause
  : %empty { $$ = TR_NULL_HANDLE; }
  | ORDER BYE sort_keys { $$ = $3; }
  ;

keep_clause
  : %empty { $$ = 0; }
  | KEEP keep_refs { $$ = PRSKeepCount(); }
  ;

/* Conditions over a subquery. */
condition
  : expression comparison subquery %prec COMPARE { $$ = CMPQuantifySubquery($3, $1, $2, EK_QUANT_NONE); }
  | expression comparison ALL subquery %prec COMPARE { $$ = CMPQuantifySubquery($4, $1, $2, EK_QUANT_ALL); }
  | expression comparison ANY subquery %prec COMPARE { $$ = CMPQuantifySubquery($4, $1, $2, EK_QUANT_ANY); }
  | expression IN subquery %prec COMPARE { $$ = CMPQuantifySubquery($3, $1, EK_EQUAL, EK_QUANT_ANY); }
  | expression NOT IN subquery %prec COMPARE { $$ = CMPQuantifySubquery($4, $1, EK_NOT_EQUAL, EK_QUANT_ALL); }
  | EXISTS subquery { $$ = CMPQuantifySubquery($2, TR_NULL_HANDLE, EK_EXISTS, EK_QUANT_ANY); }
  ;

subquery
  : '(' subquery_keyword select_body ')' { $$ = PRSEndSubquery($3); }
  ;

subquery_keyword
  : SELECT { PRS_ACT(PRSStartSubquery()); }
  ;
