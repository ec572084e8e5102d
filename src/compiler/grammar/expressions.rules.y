/* Expressions: unary plus and minus bind tightest, then '^' (the lexer
   gives "**" as '^'), then '*' and '/', then '+' and '-'; WHERE and its condition are
   lowest. */
expression
  : '+' expression %prec UNARY { $$ = $2; }
  | '-' expression %prec UNARY { $$ = CMPUnaryNode(EK_NEGATE, $2); }
  | expression '+' expression { $$ = CMPBinaryNode(EK_PLUS, $1, $3); }
  | expression '-' expression { $$ = CMPBinaryNode(EK_MINUS, $1, $3); }
  | expression '*' expression { $$ = CMPBinaryNode(EK_TIMES, $1, $3); }
  | expression '/' expression { $$ = CMPBinaryNode(EK_DIVIDE, $1, $3); }
  | expression '^' expression { $$ = CMPBinaryNode(EK_POWER, $1, $3); }
  | expression WHERE condition { $$ = CMPBinaryNode(EK_WHERE_VALUE, $3, $1); }
  | primary
  ;

primary
  : value
  | '(' LET variable '=' expression ')' { $$ = CMPBinaryNode(EK_ASSIGN, $3, $5); }
  | '(' expression_list ')' { $$ = CMPNaryNode(EK_BLOCK_LIST, $2); }
  | '{' expression_list '}' { $$ = CMPNaryNode(EK_FIRST_VALUE, $2); }
  | var_name '[' expression ']' { $$ = CMPIndirectVariable($1, $3); }
  | NAME { $$ = PRSNameOperand($1); }
  | QUALIFIED_NAME { $$ = PRSQualifiedOperand($1); }
  | NULL_ { $$ = CMPNullNode(); }
  | function_call
  ;

/* A chain of the expressions, newest first. */
expression_list
  : expression { $$ = CMPPersistPair($1, TR_NULL_HANDLE); }
  | expression_list ',' expression { $$ = CMPPersistPair($3, $1); }
  ;

value
  : NUMBER { $$ = PRSNumberValue(PRS_LOOKAHEAD_READ); }
  | STRING { $$ = PRSTextValue(PRS_LOOKAHEAD_READ); }
  | ON { $$ = PRSTextValue(PRS_LOOKAHEAD_READ); }
  | OFF { $$ = PRSTextValue(PRS_LOOKAHEAD_READ); }
  | WORD { $$ = PRSWordValue(PRS_LOOKAHEAD_READ); }
  | OBJECT_NAME { $$ = PRSWordValue(PRS_LOOKAHEAD_READ); }
  | BANG_NUMBER { $$ = PRSHostVariable(1, $1, PRS_LOOKAHEAD_READ); }
  | AT_NUMBER { $$ = PRSHostVariable(2, $1, PRS_LOOKAHEAD_READ); }
  ;

variable
  : var_name
  | var_name '[' expression ']' { $$ = CMPIndirectVariable($1, $3); }
  ;

var_name
  : NAME { $$ = PRSVariableName($1); }
  | QUALIFIED_NAME { $$ = PRSQualifiedVariable($1); }
  ;

pattern
  : value
  | variable
  ;

count_value
  : NUMBER { $$ = PRSNumberValue(PRS_LOOKAHEAD_READ); }
  | '-' NUMBER { $$ = CMPUnaryNode(EK_NEGATE, PRSNumberValue(PRS_LOOKAHEAD_READ)); }
  | variable
  ;

object_name
  : OBJECT_NAME { $$ = $1; }
  | QUALIFIED_OBJECT { $$ = PRSQualifiedMember($1); }
  | NAME { $$ = PRSObjectName($1); }
  | QUALIFIED_NAME { $$ = PRSQualifiedMember($1); }
  ;

/* Built-in functions by the class of their keyword. */
function_call
  : FN_ONE '(' expression ')' { $$ = CMPUnaryNode($1, $3); }
  | FN_TWO '(' expression ',' expression ')' { $$ = PRSTwoArgumentFunction($1, $3, $5); }
  | FN_LENGTH '(' expression ',' count_value ')' { $$ = CMPBinaryNode($1, $3, $5); }
  | FN_COUNT '(' aggregate_argument ')' { $$ = PRSAggregate($1, $3); }
  | COUNT '(' aggregate_argument ')' { $$ = PRSAggregate($1, $3); }
  | COUNT '(' '*' ')' { $$ = PRSCountAll(); }
  | FN_THREE '(' expression ',' expression ',' expression ')'
      { $$ = CMPFunction3Node($1, $3, $5, $7, TR_NULL_HANDLE); }
  | FN_AGGREGATE '(' aggregate_argument ')' { $$ = PRSAggregate($1, $3); }
  | FN_MASK '(' expression ',' pattern ')' { $$ = CMPBinaryNode($1, $3, $5); }
  | FN_MEMBER '(' expression ')' { $$ = PRSMemberFunction($1, $3); }
  | FN_LIST '(' expression_list ')' { $$ = CMPNaryNode($1, $3); }
  | FN_OBJECT '(' { PRSNoConstantSubstitution(); } object_name ')' { $$ = CMPObjectFunction($1, $4); }
  | FN_NONE '(' ')' { $$ = PRSNoArgumentFunction($1); }
  ;

aggregate_argument
  : expression
  | DISTINCT expression { $$ = PRSDistinct($2); }
  ;

/* Conditions: NOT binds tightest, then AND, then OR and XOR. */
condition
  : condition AND condition { $$ = CMPBinaryNode(EK_AND, $1, $3); }
  | condition OR condition { $$ = CMPBinaryNode(EK_OR, $1, $3); }
  | condition XOR condition { $$ = CMPBinaryNode(EK_XOR, $1, $3); }
  | NOT condition { $$ = CMPUnaryNode(EK_NOT, $2); }
  | '(' condition ')' { $$ = $2; }
  | expression comparison expression %prec COMPARE { $$ = PRSComparison($2, $1, $3); }
  | expression BETWEEN expression AND expression %prec COMPARE
      { $$ = CMPTernaryNode(EK_RANGE, $1, $3, $5); }
  | expression NOT BETWEEN expression AND expression %prec COMPARE
      { $$ = CMPUnaryNode(EK_NOT, CMPTernaryNode(EK_RANGE, $1, $4, $6)); }
  | expression IS NULL_ { $$ = CMPUnaryNode(EK_IS_NULL, $1); }
  | expression IS NOT NULL_ { $$ = CMPUnaryNode(EK_NOT, CMPUnaryNode(EK_IS_NULL, $1)); }
  | expression LIKE expression %prec COMPARE { $$ = CMPBinaryNode(EK_LIKE, $1, $3); }
  | expression NOT LIKE expression %prec COMPARE
      { $$ = CMPUnaryNode(EK_NOT, CMPBinaryNode(EK_LIKE, $1, $4)); }
  | expression IN '(' expression_list ')'
      { $$ = CMPBinaryNode(EK_IN, $1, CMPNaryNode(EK_IN_LIST, $4)); }
  | expression NOT IN '(' expression_list ')'
      { $$ = CMPUnaryNode(EK_NOT, CMPBinaryNode(EK_IN, $1, CMPNaryNode(EK_IN_LIST, $5))); }
  | expression comparison pattern '?' { $$ = PRSPrefixComparison($2, $1, $3); }
  | pattern '?' '=' expression %prec COMPARE { $$ = CMPPrefixNode($4, $1); }
  ;

/* Comparisons are two tokens where they have two characters. */
comparison
  : '<' { $$ = EK_LESS; }
  | '<' '=' { $$ = EK_LESS_EQUAL; }
  | '>' { $$ = EK_GREATER; }
  | '>' '=' { $$ = EK_GREATER_EQUAL; }
  | '<' '>' { $$ = EK_NOT_EQUAL; }
  | '=' { $$ = EK_EQUAL; }
  | '*' '=' { $$ = EK_STAR_EQUAL; }
  | '=' '*' { $$ = EK_EQUAL_STAR; }
  ;
