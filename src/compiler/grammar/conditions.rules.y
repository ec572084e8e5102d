/* IF and ELSEIF; CASE alone on its line joined to the WHEN line that
   follows (one IF); WHEN, or CASE with its condition on the same line (an
   ELSEIF); WHILE with a condition. They act at once through the runner. */
statement
  : IF condition END_OF_STATEMENT { PRS_GUARD(); PRS_ACT(PRSRunIf(XS_IF, $2)); }
  | ELSEIF condition END_OF_STATEMENT { PRS_GUARD(); PRS_ACT(PRSRunIf(XS_ELSEIF, $2)); }
  | CASE_AT_END CASE condition END_OF_STATEMENT { PRS_GUARD(); PRS_ACT(PRSRunIf(XS_IF, $3)); }
  | CASE condition END_OF_STATEMENT { PRS_GUARD(); PRS_ACT(PRSRunIf(XS_ELSEIF, $2)); }
  | WHILE condition END_OF_STATEMENT { PRS_GUARD(); PRS_ACT(PRSRunWhile($2, TR_NULL_HANDLE, 0)); }
  ;
