/* PARSE string makes the string the next statement and turns parse-only
   mode on. */
statement
  : PARSE STRING { PRS_GUARD(); PRS_ACT(PRSParseOnly($2)); }
  ;
