/* CLEARSCREEN; SCREEN RESET and CLEARSCREEN; CURSOR row column; FORM and
   MENU CLEARSCREEN, DISPLAY, IN, CLOSE, OPEN and SELECT; FORM REPORT, SAVE
   and RESTORE; the DEFINE statements (the painter call); FORM SET and MENU
   SET with attributes, FOCUS, TOOLBAR, SCROLL, key lists, colours, the
   cursor and the forms SET options; FORM SCROLL. MENU makes the builder's
   variant negative: the menu form of the statement. */
statement
  : CLEARSCREEN { $$ = CMPFormNode(CMP_FORM_CLEARSCREEN_ALL, nullptr, 0, TR_NULL_HANDLE); }
  | SCREEN RESET { PRSFormStart(); $$ = PRSWindowStatement(XS_SCREEN_RESET, 0); }
  | SCREEN CLEARSCREEN { PRSFormStart(); $$ = PRSWindowStatement(XS_SCREEN_CLEARSCREEN, 0); }
  | CURSOR primary primary
      { $$ = CMPFormNode(CMP_FORM_CURSOR, nullptr, 0, CMPFormRef(nullptr, $2, $3, TR_NULL_HANDLE)); }
  | form_or_menu CLEARSCREEN field_list_opt { $$ = CMPFormNode($1 * CMP_FORM_CLEARSCREEN, nullptr, 0, $3); }
  | form_or_menu DISPLAY display_options field_list_opt { $$ = CMPFormNode($1 * CMP_FORM_DISPLAY, nullptr, $3, $4); }
  | form_or_menu IN display_options { $$ = CMPFormNode($1 * CMP_FORM_IN, nullptr, $3, TR_NULL_HANDLE); }
  | form_or_menu CLOSE { $$ = CMPFormNode($1 * CMP_FORM_CLOSE, nullptr, 0, TR_NULL_HANDLE); }
  | form_or_menu CLOSE object_name { $$ = CMPFormNode($1 * CMP_FORM_CLOSE, $3, 0, TR_NULL_HANDLE); }
  | form_or_menu CLOSE '(' expression ')'
      { $$ = CMPFormNode($1 * CMP_FORM_CLOSE, nullptr, 0, CMPFormRef(nullptr, $4, TR_NULL_HANDLE, TR_NULL_HANDLE)); }
  | form_or_menu open_word object_name open_flags { $$ = CMPFormNode($1 * CMP_FORM_OPEN, $3, $4, TR_NULL_HANDLE); }
  | form_or_menu open_word '(' expression ')' open_flags
      { $$ = CMPFormNode($1 * CMP_FORM_OPEN, nullptr, $6, CMPFormRef(nullptr, $4, TR_NULL_HANDLE, TR_NULL_HANDLE)); }
  | form_lead REPORT { $$ = CMPFormNode(CMP_FORM_REPORT, nullptr, 0, TR_NULL_HANDLE); }
  | form_lead REPORT PAGESIZE count_value { $$ = CMPFormNode(CMP_FORM_REPORT, nullptr, 0, $4); }
  | form_lead SAVE { $$ = CMPFormNode(CMP_FORM_SAVE, nullptr, 0, TR_NULL_HANDLE); }
  | form_lead RESTORE { $$ = CMPFormNode(CMP_FORM_RESTORE, nullptr, 0, TR_NULL_HANDLE); }
  | form_lead DEFINE define_name define_directory { PRS_ACT(PRSDefine(CMP_PAINT_FORM, $3, $4)); $$ = TR_NULL_HANDLE; }
  | DISPLAY DEFINE define_name define_directory
      { PRS_ACT(PRSDefine(CMP_PAINT_DISPLAY, $3, $4)); $$ = TR_NULL_HANDLE; }
  | menu_lead DEFINE define_name define_directory { PRS_ACT(PRSDefine(CMP_PAINT_MENU, $3, $4)); $$ = TR_NULL_HANDLE; }
  | form_lead SET '(' form_attributes ')' field_list { $$ = PRSFieldAttributes($6, false); }
  | form_lead SET '(' form_attributes ')' CURSOR { $$ = PRSFieldAttributes(TR_NULL_HANDLE, false); }
  | form_lead SET FOCUS field_item { PRSFormAttribute(52); $$ = PRSFieldAttributes($4, false); }
  | form_lead SET object_name { $$ = TR_NULL_HANDLE; }
  | form_lead SET object_name LET form_assignments { $$ = TR_NULL_HANDLE; }
  | menu_lead SET TOOLBAR '(' form_attributes ')' toolbar_items { $$ = PRSToolbar($7); }
  | menu_lead SET '(' form_attributes ')' field_list { $$ = PRSFieldAttributes($6, true); }
  | menu_lead SET '(' form_attributes ')' CURSOR { $$ = PRSFieldAttributes(TR_NULL_HANDLE, true); }
  | form_lead SET BORDER NUMBER { $$ = CMPModeNode(1, $4); }
  | form_lead SET BACKGROUND NUMBER { $$ = CMPModeNode(2, $4); }
  | form_lead SET FOREGROUND NUMBER { $$ = CMPModeNode(3, $4); }
  | form_lead SET MESSAGES set_value { $$ = CMPSetNode(SETOPT_FORM_MESSAGES, $4); }
  | form_lead SET FUNCTIONKEYS set_value { $$ = CMPSetNode(SETOPT_FORM_FUNCTIONKEYS, $4); }
  | form_lead SET SAVE set_value { $$ = CMPSetNode(SETOPT_FORM_SAVE, $4); }
  | form_lead SET IN set_value { $$ = CMPSetNode(SETOPT_FORM_IN, $4); }
  | form_lead SCROLL field_list_opt { $$ = CMPKeyAction($3, -1); }
  | form_lead SCROLL field_list_opt key_position { $$ = CMPKeyAction($3, $4); }
  | form_lead SET SCROLL { $$ = CMPKeyEnd(TR_NULL_HANDLE); }
  | form_lead SET SCROLL key_pairs { $$ = CMPKeyEnd($4); }
  | form_lead SET SCROLL scroll_rows scroll_form FROM set_name { PRSScrollSource($7); } LET dml_assignments
      compute_clause
      { $$ = PRSFormFromSet($4, $5, $11); }
  | form_lead SET key_selection key_items { $$ = PRSKeyList(); }
  | form_lead SET CURSOR primary { $$ = PRSCursorNumber($4); }
  | form_lead SET CURSOR primary primary
      { $$ = CMPFormNode(CMP_FORM_SET_CURSOR, nullptr, 0, CMPFormRef(nullptr, $4, $5, TR_NULL_HANDLE)); }
  | window_lead SET SCROLL { $$ = CMPKeyEnd(TR_NULL_HANDLE); }
  | window_lead SET SCROLL key_pairs { $$ = CMPKeyEnd($4); }
  | window_lead SET key_selection key_items { $$ = PRSKeyList(); }
  | window_lead SET CURSOR primary { $$ = PRSCursorNumber($4); }
  | window_lead SET CURSOR primary primary
      { $$ = CMPFormNode(CMP_FORM_SET_CURSOR, nullptr, 0, CMPFormRef(nullptr, $4, $5, TR_NULL_HANDLE)); }
  | form_lead SET NUMBER BYE NUMBER { $$ = PRSKeyRange($3, $5); }
  | form_lead SET LIST list_variable list_subscript list_from count_all set_spec list_value
      { $$ = PRSListFill($4, $5, $8, $7, $9); }
  | form_lead SET DYNAMICLIST list_variable list_subscript list_from set_name { $<handle>$ = PRSDynamicSet($7); }
      FORMAT { PRSStartOutput(); } columns
      { $$ = PRSDynamicList($4, $5, $<handle>8, PRSOutputColumns()); }
  | form_lead SET LIST list_variable list_subscript LIST primary
      { $$ = PRSListFill($4, $5, TR_NULL_HANDLE, TR_NULL_HANDLE, $7); }
  ;

/* FORM SET SCROLL ... FROM: the rows shown, and the form. */
scroll_rows
  : %empty { $$ = 0; }
  | NUMBER
  ;

scroll_form
  : OBJECT_NAME { $$ = PRSScrollForm($1); }
  ;

/* FORM SET LIST's variable of a form, with its subscript. */
list_variable
  : NAME { $$ = PRSListVariable($1); }
  | QUALIFIED_NAME { $$ = PRSListMember($1); }
  ;

list_subscript
  : %empty { $$ = TR_NULL_HANDLE; }
  | '[' expression ']' { $$ = $2; }
  ;

list_from
  : FROM { PRS_ACT(PRSOpenSetContext()); }
  ;

/* FORMAT value: the text of each member; without it the document line. */
list_value
  : %empty { $$ = TR_NULL_HANDLE; }
  | FORMAT primary { $$ = $2; }
  ;

form_lead
  : FORM { PRSFormStart(); }
  ;

menu_lead
  : MENU { PRSFormStart(); }
  ;

form_or_menu
  : form_lead { $$ = 1; }
  | menu_lead { $$ = -1; }
  ;

open_word
  : OPEN { $$ = 0; }
  | SELECT { $$ = 0; }
  ;

/* The open flags. */
open_flags
  : %empty { $$ = 0; }
  | NUMBER { $$ = $1; }
  ;

/* Display options: a number gives its code, IN 50, HEADINGS 44; combined
   into the option bits. */
display_options
  : %empty { $$ = 0; }
  | display_options display_option { $$ = PRSDisplayOptionCode($1, $2); }
  ;

display_option
  : NUMBER { $$ = $1; }
  | IN { $$ = 50; }
  | HEADINGS { $$ = 44; }
  ;

/* A field list: form references chained through their last word, newest
   first. */
field_list_opt
  : %empty { $$ = TR_NULL_HANDLE; }
  | field_list
  ;

field_list
  : field_item
  | field_list field_item { $$ = CMPSetRefValue($2, $1); }
  ;

field_item
  : object_name { $$ = CMPFormRef($1, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE); }
  | object_name '[' expression ']' { $$ = CMPFormRef($1, $3, TR_NULL_HANDLE, TR_NULL_HANDLE); }
  | '(' optional_expression ',' optional_expression ',' optional_expression ')'
      { $$ = CMPFormRef(nullptr, $2, $4, $6); }
  ;

optional_expression
  : %empty { $$ = TR_NULL_HANDLE; }
  | expression
  ;

/* Attributes: each adds its code (negated after NOT) to the attribute
   words; those with a value keep it among the clause values. */
form_attributes
  : form_attribute
  | form_attributes form_attribute
  ;

form_attribute
  : attribute_body { PRSFormAttribute($1); $$ = $1; }
  | NOT attribute_body { PRSFormAttribute(-$2); $$ = -$2; }
  ;

attribute_body
  : NUMBER { $$ = $1; }
  | ENTER TRANSMIT { $$ = 92; }
  | ITEM_FLAG { $$ = $1; }
  | RESET { $$ = 34; }
  | REQUIRED { $$ = 33; }
  | TRANSMIT { $$ = 36; }
  | UNDERLINE { $$ = 50; }
  | CURSOR { $$ = 52; }
  | SCROLL scroll_limits { $$ = 80; }
  | BACKGROUND NUMBER { $$ = PRSFormColour(55, $2); }
  | FOREGROUND NUMBER { $$ = PRSFormColour(56, $2); }
  | IMMEDIATELY REQUIRED { $$ = 57; }
  | ALWAYS TRANSMIT { $$ = 59; }
  | FONT expression { $$ = PRSFormClause(FormClauses::FONT, $2, 58); }
  | FONTSIZE expression { $$ = PRSFormClause(FormClauses::FONT_SIZE, $2, 60); }
  | HEADINGS expression { $$ = PRSFormClause(FormClauses::HEADINGS, $2, 61); }
  | VERB expression { $$ = PRSFormClause(FormClauses::VERB, $2, 68); }
  | OBJECTEVENT expression { $$ = PRSFormClause(FormClauses::OBJECT_EVENT, $2, 71); }
  | MOUSEPOINTER expression { $$ = PRSFormClause(FormClauses::MOUSE_POINTER, $2, 69); }
  ;

/* $MAX and $MIN set the scroll maximum and minimum, PAGE and LINE the
   steps. */
scroll_limits
  : %empty
  | scroll_limits scroll_limit
  ;

scroll_limit
  : scroll_aggregate limit_value { PRSScrollLimit($1, $2); }
  | PAGE limit_value { PRSScrollStep(FormClauses::SCROLL_PAGE, $2); }
  | LINE limit_value { PRSScrollStep(FormClauses::SCROLL_LINE, $2); }
  ;

/* The aggregate keyword's text is kept for the message. */
scroll_aggregate
  : FN_AGGREGATE { $$ = PRSScrollAggregate($1); }
  ;

limit_value
  : '(' expression ')' { $$ = $2; }
  | NUMBER { $$ = PRSNumberValue(PRS_LOOKAHEAD_READ); }
  ;

/* MENU SET TOOLBAR's items, chained as form references. */
toolbar_items
  : %empty { $$ = TR_NULL_HANDLE; }
  | toolbar_items primary { $$ = PRSToolbarItem($1, $2); }
  ;

/* FORM SET form LET: parsed, nothing built. */
form_assignments
  : form_assignment
  | form_assignments form_assignment
  ;

form_assignment
  : NAME '=' expression
  | QUALIFIED_NAME '=' expression
  ;

/* Key lists: [NOT | ADD] (number | TRANSMIT) then the keys. */
key_selection
  : NUMBER { PRSKeySelection(0, $1); }
  | TRANSMIT { PRSKeySelection(0, $1); }
  | NOT NUMBER { PRSKeySelection(-1, $2); }
  | NOT TRANSMIT { PRSKeySelection(-1, $2); }
  | ADD NUMBER { PRSKeySelection(1, $2); }
  | ADD TRANSMIT { PRSKeySelection(1, $2); }
  ;

key_items
  : %empty
  | key_items key_item
  ;

key_item
  : key_name { PRSKeyName($1); }
  | '(' expression ')' { PRSKeyExpression($2); }
  ;

key_name
  : STRING { $$ = PRSKeepWord($1); }
  | WORD { $$ = PRSKeepWord($1); }
  | ENTER { $$ = "enter"; }
  | RETURN { $$ = "return"; }
  | END { $$ = "end"; }
  | NEXT { $$ = "down"; }
  | PREVIOUS { $$ = "up"; }
  | LEFTMARGIN { $$ = "left"; }
  | RIGHT { $$ = "right"; }
  ;

key_position
  : key_name { $$ = PRSScrollKeyPosition($1); }
  ;

/* Scroll key pairs: a key and its operand, chained newest first. */
key_pairs
  : key_pair
  | key_pairs key_pair { $$ = CMPJoinChains($1, $2); }
  ;

key_pair
  : key_name key_operand { $$ = PRSKeyPair($1, $2); }
  ;

key_operand
  : key_name { $$ = PRSKeyNameValue($1); }
  | '(' expression ')' { $$ = $2; }
  ;

/* DEFINE's name and its directory. */
define_name
  : WORD { $$ = PRSKeepWord($1); }
  | NAME { $$ = PRSKeepWord($1); }
  | OBJECT_NAME { $$ = PRSKeepWord(PRSObjectText($1)); }
  ;

define_directory
  : %empty { $$ = nullptr; }
  | OBJECT_NAME { $$ = $1; }
  | IN OBJECT_NAME { $$ = $2; }
  ;
