/* REMOTEEXEC server text; REMOTEEXEC server (PROCEDURE | CLASS) name
   '(' [expression {',' expression}] ')' [USING object {object}]. The
   procedure's name is read with keyword recognition off, so that it is
   one word as written (an owner and a name joined by "." included); it is
   kept as the call text. */
statement
  : REMOTEEXEC primary expression { $$ = GSRemoteExec($2, $3); }
  | REMOTEEXEC primary PROCEDURE { PRSWordsAsWritten(1); } remote_call_name
    '(' remote_arguments ')' remote_using { $$ = GSStoredProcCall($2, $5, $7); }
  ;

remote_call_name
  : WORD { PRSWordsAsWritten(0); $$ = CMPTextNode($1, int(strlen($1))); }
  ;

remote_arguments
  : %empty { $$ = TR_NULL_HANDLE; }
  | expression_list { $$ = $1; }
  ;

remote_using
  : %empty
  | USING remote_names
  ;

remote_names
  : remote_name
  | remote_names remote_name
  ;

remote_name
  : object_name { GSDeclareNames($1, EK_VARIABLE); }
  ;
