/* (PROCEDURE | CLASS | LOCALPROCEDURE | METHOD) name '(' [param {',' param}] ')'
   [LOCAL '(' name {',' name} ')'], where param is [IN | OUTPUT | INOUT] name;
   ENDPROCEDURE, ENDCLASS and ENDMETHOD do nothing here (the runner ends the
   procedure). */
statement
  : procedure_word procedure_name
      { PRS_GUARD(); PRS_ACT(PRSProcedureHeader($1, $2)); }
    '(' parameter_list ')' local_list
      { PRS_GUARD(); PRS_ACT(PRSProcedureHeaderEnd()); }
  | ENDPROCEDURE { PRS_GUARD(); PRS_ACT(PRS_PARSED); }
  ;

procedure_word
  : PROCEDURE { $$ = PRS_TOKEN_PROCEDURE; }
  | LOCALPROCEDURE { $$ = PRS_TOKEN_LOCAL_PROCEDURE; }
  ;

procedure_name
  : WORD { $$ = $1; }
  | NAME { $$ = $1; }
  | OBJECT_NAME { $$ = PRSObjectText($1); }
  ;

parameter_list
  : %empty
  | parameters
  ;

parameters
  : parameter
  | parameters ',' parameter
  ;

parameter
  : parameter_mode procedure_name { PRS_GUARD(); PRS_ACT(PRSEnterParameter(PRS_LOCAL_PARAMETER, $2, $1)); }
  ;

parameter_mode
  : %empty { $$ = PRS_MODE_IN; }
  | IN { $$ = PRS_MODE_IN; }
  | OUTPUT { $$ = PRS_MODE_OUTPUT; }
  | INOUT { $$ = PRS_MODE_INOUT; }
  ;

local_list
  : %empty
  | LOCAL '(' local_names ')'
  ;

local_names
  : procedure_name { PRS_GUARD(); PRS_ACT(PRSEnterParameter(PRS_LOCAL_NAME, $1, PRS_MODE_LOCAL)); }
  | local_names ',' procedure_name { PRS_GUARD(); PRS_ACT(PRSEnterParameter(PRS_LOCAL_NAME, $3, PRS_MODE_LOCAL)); }
  ;
