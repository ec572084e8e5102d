/* PARSE string makes the string the next statement, PARSE program the
   program's "directory.name"; either turns parse-only mode on. */
statement
  : PARSE STRING { PRS_GUARD(); PRS_ACT(PRSParseOnly($2)); }
  | PARSE OBJECT_NAME { PRS_GUARD(); PRS_ACT(PRSParseProgram($2)); }
  | PARSE QUALIFIED_OBJECT { PRS_GUARD(); PRS_ACT(PRSParseProgram(PRSMemberObject($2))); }
  ;
