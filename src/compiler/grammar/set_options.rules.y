/* SET SAVE, RESTORE, RESET; SET [LOCAL] option-word value, where the word is
   a keyword of the option table, an option word of the SET grammar or a
   named numeric constant; SET STOP ERRORS, TRANSACTION DEFAULTTYPE and FLOW,
   OUTPUT TRIM, the formats, SET OUTPUT to a Document, XMLHEADER, FOR UPDATE and the switches of the
   server sets; SET CURRENTSET, SET SEQUENCENUMBER and INITIALIZE
   PERUSER; SET SIZE and SET SELECTIVITY (SELECT is the token of
   "selectivity"), which act at once. */
statement
  : SET SAVE { $$ = CMPSetNode(SETOPT_SAVE, TR_NULL_HANDLE); }
  | SET RESTORE { $$ = CMPSetNode(SETOPT_RESTORE, TR_NULL_HANDLE); }
  | SET RESET { $$ = CMPSetNode(SETOPT_RESET, TR_NULL_HANDLE); }
  | SET set_option_word set_value { $$ = CMPSetNode($2, $3); }
  | SET set_word set_value { $$ = PRSSetWord($2, $3, false); }
  | SET set_constant set_value { $$ = CMPSetByConstant($2, PRSSetConstantName(), $3); }
  | SET LOCAL set_option_word set_value { $$ = CMPSetLocal($3, $4); }
  | SET LOCAL set_word set_value { $$ = PRSSetWord($3, $4, true); }
  | SET LOCAL set_constant set_value { $$ = CMPSetLocal($3, $4); }
  | SET STOP ERRORS set_value { $$ = CMPSetNode(SETOPT_STOP_ERRORS, $4); }
  | SET VALIDDATE set_value { $$ = CMPSetNode(SETOPT_VALIDDATE, $3); }
  | SET SERVERSETS set_value { $$ = CMPSetNode(SETOPT_SERVERSETS, $3); }
  | SET NULLSLAST set_value { $$ = CMPSetNode(SETOPT_NULLSLAST, $3); }
  | SET JAVATRACE set_value { $$ = CMPSetNode(SETOPT_JAVATRACE, $3); }
  | SET TRANSACTION DEFAULTTYPE READ { $$ = PRSSetDefaultType(GS_TRANSACTION_READ, nullptr); }
  | SET TRANSACTION DEFAULTTYPE WORD { $$ = PRSSetDefaultType(CMPOptionWord($4), $4); }
  | SET TRANSACTION DEFAULTTYPE set_constant { $$ = PRSSetDefaultType($4, PRSSetConstantName()); }
  | SET TRANSACTION FLOW set_value { $$ = CMPSetNode(SETOPT_TRANSACTION_FLOW, $4); }
  | SET OUTPUT TRIM set_value { $$ = CMPSetNode(SETOPT_OUTPUT_TRIM, $4); }
  | SET OUTPUT FORMAT XMLSIMPLE { $$ = CMPSetNode(SETOPT_XML_SIMPLE, TR_NULL_HANDLE); }
  | SET OUTPUT FORMAT XML { $$ = CMPSetNode(SETOPT_XML, TR_NULL_HANDLE); }
  | SET OUTPUT FORMAT set_value { $$ = CMPSetNode(SETOPT_OUTPUT_FORMAT, $4); }
  | SET IN FORMAT set_value { $$ = CMPSetNode(SETOPT_INPUT_FORMAT, $4); }
  | SET DOCUMENT FORMAT set_value { $$ = CMPSetNode(SETOPT_DOCUMENT_FORMAT, $4); }
  | SET XMLHEADER set_value { $$ = CMPSetNode(SETOPT_XML_HEADER, $3); }
  | SET FOR UPDATE set_value { $$ = CMPSetNode(SETOPT_FOR_UPDATE, $4); }
  | SET set_word OUTPUT object_name { $$ = PRSSetTraceOutput(CMPOptionWord($2), $2, $4, false); }
  | SET set_word OUTPUT object_name APPEND { $$ = PRSSetTraceOutput(CMPOptionWord($2), $2, $4, true); }
  | SET set_constant OUTPUT object_name { $$ = PRSSetTraceOutput($2, PRSSetConstantName(), $4, false); }
  | SET set_constant OUTPUT object_name APPEND { $$ = PRSSetTraceOutput($2, PRSSetConstantName(), $4, true); }
  | SET OUTPUT object_name { $$ = CMPSetOutputDocument(SETOPT_OUTPUT_DOCUMENT, $3); }
  | SET OUTPUT object_name APPEND { $$ = CMPSetOutputDocument(SETOPT_OUTPUT_APPEND, $3); }
  | SET OUTPUT set_constant set_value { $$ = PRSSetOutputSwitch($3, PRSSetConstantName(), $4); }
  | SET OUTPUT set_word set_value { $$ = PRSSetOutputSwitch(CMPOptionWord($3), $3, $4); }
  | SET XML ROWELEMENT set_value { $$ = CMPXmlRowElement(XS_XML_ROW_ELEMENT, $4); }
  | SET CONNECTOR DOCUMENT object_name TO set_value { $$ = CMPSetConnector($4, $6); }
  | RESET CONNECTOR DOCUMENT object_name { $$ = CMPSetConnector($4, TR_NULL_HANDLE); }
  | CREATE MEMORY SET FROM object_name { $$ = CMPCreateMemorySet($5); }
  | SET CURRENTSET object_name { $$ = PRSSetCurrentSet($3); }
  | INITIALIZE PERUSER object_name { $$ = CMPInitPerUser($3); }
  | SET SEQUENCENUMBER ALL set_value { $$ = CMPSetSequence(nullptr, $4); }
  | SET SEQUENCENUMBER object_name set_value { $$ = CMPSetSequence($3, $4); }
  | SET SIZE object_name statistics_number {
      PRS_GUARD();
      PRS_ACT(GSSetStatistics($3, $4, TR_NULL_HANDLE, TR_NULL_HANDLE) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | SET object_name SIZE statistics_number {
      PRS_GUARD();
      PRS_ACT(GSSetStatistics($2, $4, TR_NULL_HANDLE, TR_NULL_HANDLE) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | SET SELECT object_name statistics_number statistics_number statistics_number {
      PRS_GUARD();
      PRS_ACT(GSSetStatistics($3, $4, $5, $6) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | SET object_name SELECT statistics_number statistics_number statistics_number {
      PRS_GUARD();
      PRS_ACT(GSSetStatistics($2, $4, $5, $6) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  ;

/* A number of the statistics statements. */
statistics_number
  : NUMBER { $$ = PRSNumberValue(PRS_LOOKAHEAD_READ); }
  ;

set_option_word
  : HEADINGS { $$ = SETOPT_HEADINGS; }
  | COLUMN { $$ = SETOPT_COLUMN; }
  | BLOCKFACTOR { $$ = SETOPT_BLOCKFACTOR; }
  | FLOW { $$ = SETOPT_FLOW; }
  | ERRORS { $$ = SETOPT_ERRORS; }
  | WARNINGS { $$ = SETOPT_WARNINGS; }
  | MESSAGES { $$ = SETOPT_MESSAGES; }
  | MESSAGES WINDOW { $$ = SETOPT_MESSAGES_WINDOW; }
  | PAUSE { $$ = SETOPT_PAUSE; }
  | PAGESIZE { $$ = SETOPT_PAGESIZE; }
  | PAGEWIDTH { $$ = SETOPT_PAGEWIDTH; }
  | BREAK { $$ = SETOPT_BREAKABLE; }
  | XREF { $$ = SETOPT_XREF; }
  | DEPENDENCY { $$ = SETOPT_DEPENDENCY; }
  | CURSOR { $$ = SETOPT_CURSOR; }
  ;

/* A word the grammar looks up as an option word, kept before the value's
   tokens are read; also a name that a field or variable of the user's
   bears (an option word is no keyword, so the user may take it). */
set_word
  : WORD { $$ = PRSKeepSetWord($1); }
  | NAME { $$ = PRSKeepSetWord($1); }
  ;

/* A named numeric constant in the place of an option word: its value. */
set_constant
  : NUMBER { $$ = $1; PRSKeepSetConstantName(); }
  ;

/* The value of an option: a constant, a word, a variable or a qualified
   name. */
set_value
  : value
  | '-' NUMBER { $$ = PRSNegativeSetValue(PRSNumberValue(PRS_LOOKAHEAD_READ)); }
  | var_name
  ;
