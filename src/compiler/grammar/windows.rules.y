/* WINDOW CLOSE, CLEARSCREEN, DISPLAY, ACTIVATE, DEACTIVATE, OPEN and MOVE
   with AT, SIZE, FOR and IN or with TO; WINDOW SIZE and SCROLL; WINDOW SET
   CURRENTSET and FOCUS, with attributes, and the window SET options;
   WINDOW DEFINE. The window is an object or '(' expression ')' and may be
   left out. */
statement
  : window_lead window_verb window window_at window_size window_for window_in window_modes
      { $$ = PRSWindowStatement($2, $8); }
  | window_lead window_verb window TO window_position window_modes { $$ = PRSWindowStatement($2, $6); }
  | window_lead SIZE window TO primary primary { PRSWindowWords(2, $5, $6); $$ = PRSWindowStatement(XS_WINDOW_SIZE, 0); }
  | window_lead SIZE window window_size_kind { $$ = PRSWindowStatement(XS_WINDOW_SIZE, $4); }
  | window_lead SCROLL window window_scroll_kind { $$ = PRSWindowStatement(XS_WINDOW_SCROLL, $4); }
  | window_lead SET CURRENTSET window { $$ = PRSWindowStatement(XS_WINDOW_SELECT, 1); }
  | window_lead SET FOCUS window { $$ = PRSWindowStatement(XS_WINDOW_SELECT, 2); }
  | window_lead SET NOT CURRENTSET window { $$ = PRSWindowStatement(XS_WINDOW_SELECT, -1); }
  | window_lead SET NOT FOCUS window { $$ = PRSWindowStatement(XS_WINDOW_SELECT, -2); }
  | window_lead SET '(' window_attributes ')' window { $$ = PRSWindowAttributes(); }
  | window_lead SET IN set_value { $$ = CMPSetNode(SETOPT_WINDOW_IN, $4); }
  | window_lead SET OUTPUT set_value { $$ = CMPSetNode(SETOPT_WINDOW_OUTPUT, $4); }
  | window_lead SET IN ACTIVATE set_value { $$ = CMPSetNode(SETOPT_WINDOW_IN_ACTIVATE, $5); }
  | window_lead SET OUTPUT ACTIVATE set_value { $$ = CMPSetNode(SETOPT_WINDOW_OUTPUT_ACTIVATE, $5); }
  | window_lead DEFINE define_name define_directory
      { PRS_ACT(PRSDefine(CMP_PAINT_WINDOW, $3, $4)); $$ = TR_NULL_HANDLE; }
  ;

window_lead
  : WINDOW { PRSFormStart(); }
  ;

window_verb
  : CLOSE { $$ = XS_WINDOW_CLOSE; }
  | CLEARSCREEN { $$ = XS_WINDOW_CLEARSCREEN; }
  | DISPLAY { $$ = XS_WINDOW_DISPLAY; }
  | ACTIVATE { $$ = XS_WINDOW_ACTIVATE; }
  | DEACTIVATE { $$ = XS_WINDOW_DEACTIVATE; }
  | OPEN { $$ = XS_WINDOW_OPEN; }
  | MOVE { $$ = XS_WINDOW_MOVE; }
  ;

window
  : %empty { PRSWindowIs(nullptr, TR_NULL_HANDLE); }
  | OBJECT_NAME { PRSWindowIs($1, TR_NULL_HANDLE); }
  | QUALIFIED_OBJECT { PRSWindowIs(PRSMemberObject($1), TR_NULL_HANDLE); }
  | '(' expression ')' { PRSWindowIs(nullptr, $2); }
  ;

window_at
  : %empty
  | AT window_position
  ;

/* A position: row and column, or a position keyword's code. */
window_position
  : primary primary { PRSWindowWords(0, $1, $2); }
  | position_code { PRSWindowPosition(0, $1); }
  ;

position_code
  : ITEM_FLAG { $$ = PRSCenterCode($1); }
  | TOP { $$ = 6; }
  | BOTTOM { $$ = 5; }
  | LEFTMARGIN { $$ = 7; }
  | RIGHT { $$ = 8; }
  | TOP LEFTMARGIN { $$ = 9; }
  | TOP RIGHT { $$ = 10; }
  | BOTTOM LEFTMARGIN { $$ = 11; }
  | BOTTOM RIGHT { $$ = 12; }
  ;

window_size
  : %empty
  | SIZE primary primary { PRSWindowWords(2, $2, $3); }
  | SIZE MAXIMIZE { PRSWindowPosition(2, 1); }
  | SIZE MINIMIZE { PRSWindowPosition(2, 2); }
  ;

window_for
  : %empty
  | FOR object_name { PRSWindowForm($2, TR_NULL_HANDLE); }
  | FOR '(' expression ')' { PRSWindowForm(nullptr, $3); }
  ;

window_in
  : %empty
  | IN OBJECT_NAME { PRSWindowParent($2, TR_NULL_HANDLE); }
  | IN QUALIFIED_OBJECT { PRSWindowParent(PRSMemberObject($2), TR_NULL_HANDLE); }
  | IN '(' expression ')' { PRSWindowParent(nullptr, $3); }
  ;

/* A trailing ACTIVATE gives 11, DEACTIVATE 10: the first one written. */
window_modes
  : %empty { $$ = 0; }
  | window_modes ACTIVATE { $$ = $1 ? $1 : 11; }
  | window_modes DEACTIVATE { $$ = $1 ? $1 : 10; }
  ;

window_size_kind
  : RESTORE { $$ = 3; }
  | MAXIMIZE { $$ = 1; }
  | MINIMIZE { $$ = 2; }
  ;

/* WINDOW SCROLL: TO row column (28), UP 14, DOWN 15, LEFT 17, RIGHT 16,
   END 27, each direction with an optional count, or a key named by a
   string or word. */
window_scroll_kind
  : STRING { $$ = PRSWindowScrollName($1); }
  | WORD { $$ = PRSWindowScrollName($1); }
  | TO primary primary { PRSWindowWords(0, $2, $3); $$ = 28; }
  | PREVIOUS window_scroll_count { $$ = 14; }
  | NEXT window_scroll_count { $$ = 15; }
  | LEFTMARGIN window_scroll_count { $$ = 17; }
  | RIGHT window_scroll_count { $$ = 16; }
  | END { $$ = 27; }
  ;

window_scroll_count
  : %empty
  | primary { PRSWindowWords(0, $1, TR_NULL_HANDLE); }
  ;

window_attributes
  : window_attribute
  | window_attributes window_attribute
  ;

window_attribute
  : window_attribute_body { PRSWindowAttribute($1); $$ = $1; }
  | NOT window_attribute_body { PRSWindowAttribute(-$2); $$ = -$2; }
  ;

window_attribute_body
  : NUMBER { $$ = $1; }
  | NUMBER BYE NUMBER { $$ = PRSWindowRange($1, $3); }
  | FUNCTIONKEYS { $$ = 54; }
  | BACKGROUND NUMBER { $$ = PRSFormColour(55, $2); }
  | FOREGROUND NUMBER { $$ = PRSFormColour(56, $2); }
  | FONT expression { $$ = PRSFormClause(FormClauses::FONT, $2, 58); }
  | ALWAYS TRANSMIT { $$ = 59; }
  | FONTSIZE expression { $$ = PRSFormClause(FormClauses::FONT_SIZE, $2, 60); }
  | HEADINGS expression { $$ = PRSFormClause(FormClauses::HEADINGS, $2, 61); }
  | STATUSBARTEXT expression { $$ = PRSFormClause(FormClauses::STATUS_TEXT, $2, 72); }
  | MOUSEPOINTER expression { $$ = PRSFormClause(FormClauses::MOUSE_POINTER, $2, 69); }
  | BORDER NUMBER { $$ = PRSFormColour(75, $2); }
  | MESSAGES { $$ = 76; }
  | ENTER TRANSMIT { $$ = 92; }
  ;
