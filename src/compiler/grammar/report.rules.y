/* REPORT count FROM set-description [COMPUTE items] {option} [-> name],
   then one report line a line, up to REPORT END or ENDREPORT. A count
   left out is ALL. */
statement
  : report_keyword count_all FROM set_spec compute_clause report_options find_target
      { PRS_ACT(PRSReportStart($2, $4, $5, PRSTargetName())); }
    END_OF_STATEMENT report_lines report_end
      { $$ = PRSReportEnd(); }
  ;

report_keyword
  : REPORT { PRS_ACT(PRSOpenSetContext()); PRSReportBegin(); }
  ;

report_end
  : REPORT END
  | ENDREPORT
  ;

report_options
  : %empty
  | report_options report_option
  ;

/* Each setting a count value; FORMAT DOWN (also NEXT), ACROSS n,
   XMLSIMPLE name, GRAPH name. */
report_option
  : PAGESIZE count_value { PRSReportSetting(PRS_REPORT_PAGE_SIZE, $2); }
  | PAGEWIDTH count_value { PRSReportSetting(PRS_REPORT_PAGE_WIDTH, $2); }
  | PAGE_SETTING count_value { PRSReportPageSetting($1, $2); }
  | LEFTMARGIN count_value { PRSReportSetting(PRS_REPORT_LEFT_MARGIN, $2); }
  | COLUMN count_value { PRSReportSetting(PRS_REPORT_SPACING, $2); }
  | PAUSE count_value { PRSReportSetting(PRS_REPORT_PAUSE, $2); }
  | FORMAT NEXT { PRSReportSetting(PRS_REPORT_FORMAT, TR_NULL_HANDLE); }
  | FORMAT ACROSS count_value { PRSReportSetting(PRS_REPORT_FORMAT, $3); }
  | FORMAT XMLSIMPLE value { PRSReportFormat(PRS_REPORT_XML); }
  | FORMAT GRAPH value { PRSReportFormat(PRS_REPORT_GRAPH); }
  ;

report_lines
  : %empty
  | report_lines report_line END_OF_STATEMENT
  ;

report_line
  : %empty
  | DETAIL LINE column_headings report_items report_where
      { PRS_ACT(PRSReportSection(PRS_SECTION_DETAIL, $4, $3, PRS_NO_FORMAT, $5)); }
  | break_level primary row_headings row_footings
      { PRS_ACT(PRSReportBreak($1, $2, $3, $4)); }
  | REPORT HEADINGS section_format report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_REPORT_HEADING, $4, -1, $3, TR_NULL_HANDLE)); }
  | REPORT FOOTING section_format report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_REPORT_FOOTING, $4, -1, $3, TR_NULL_HANDLE)); }
  | PAGE HEADINGS page_breaks report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_PAGE_HEADING, $4, $3, PRS_NO_FORMAT, TR_NULL_HANDLE)); }
  | PAGE FOOTING report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_PAGE_FOOTING, $3, -1, PRS_NO_FORMAT, TR_NULL_HANDLE)); }
  | PAGE LEFTMARGIN report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_PAGE_LEFT, $3, -1, PRS_NO_FORMAT, TR_NULL_HANDLE)); }
  | PAGE RIGHT report_items
      { PRS_ACT(PRSReportSection(PRS_SECTION_PAGE_RIGHT, $3, -1, PRS_NO_FORMAT, TR_NULL_HANDLE)); }
  | COLUMN BREAK NUMBER row_headings row_footings
      { PRS_ACT(PRSReportAcrossLevel($3, $4, $5)); }
  ;

/* BREAK and its level number. */
break_level
  : BREAK NUMBER { $$ = $2; }
  ;

row_headings
  : %empty { $$ = TR_NULL_HANDLE; }
  | HEADINGS report_items { $$ = PRSReportGroupSection(PRS_SECTION_GROUP_HEADING, $2); }
  ;

row_footings
  : %empty { $$ = TR_NULL_HANDLE; }
  | FOOTING report_items { $$ = PRSReportGroupSection(PRS_SECTION_GROUP_FOOTING, $2); }
  ;

column_headings
  : %empty { $$ = 0; }
  | COLUMN HEADINGS OFF { $$ = -1; }
  | COLUMN HEADINGS ON { $$ = 0; }
  | COLUMN HEADINGS NUMBER { $$ = $3; }
  | COLUMN HEADINGS LEVEL NUMBER { $$ = $4; }
  ;

page_breaks
  : %empty { $$ = 1; }
  | BREAK HEADINGS OFF { $$ = -1; }
  | BREAK HEADINGS LEVEL NUMBER { $$ = $4; }
  ;

section_format
  : %empty { $$ = PRS_NO_FORMAT; }
  | FORMAT NEXT { $$ = PRS_FORMAT_DOWN; }
  | FORMAT ACROSS { $$ = PRS_FORMAT_ACROSS; }
  ;

report_where
  : %empty { $$ = TR_NULL_HANDLE; }
  | WHERE condition { $$ = $2; }
  ;

/* The items of a line in the order written; the first one's handle. */
report_items
  : report_item { $$ = PRSReportFirstItem($1); }
  | report_items report_item { $$ = $1; }
  | report_items ',' report_item { $$ = $1; }
  ;

report_item
  : primary { PRSReportItem($1); } item_options { $$ = PRSReportItemDone(); }
  ;

item_options
  : %empty
  | ':' item_option_list ':'
  | ':' NOPRINT ':' { PRSReportNoPrint(); }
  ;

item_option_list
  : item_option
  | item_option_list item_option
  | item_option_list ',' item_option
  ;

item_option
  : ITEM_FLAG { PRSReportItemFlag($1); }
  | ITEM_BREAK { PRSReportItemBreak($1, -1); }
  | ITEM_BREAK NUMBER { PRSReportItemBreak($1, $2); }
  | ITEM_SIZE NUMBER { PRSReportItemSize($1, $2); }
  | LINE NUMBER { PRSReportItemLine($2); }
  | COLUMN NUMBER { PRSReportItemColumn($2); }
  | MASK value { PRSReportItemText(PRS_ITEM_MASK, $2); }
  | HEADINGS value { PRSReportItemText(PRS_ITEM_HEADING, $2); }
  | UNDERLINE { PRSReportItemUnderline(); }
  ;
