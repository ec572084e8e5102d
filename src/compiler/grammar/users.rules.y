/* LOGIN user [password]; PASSWORD new, PASSWORD old new; ENCRYPT object,
   DECRYPT object. The values of LOGIN and PASSWORD are secrets: the lexer
   keeps their texts out of errors and traces. */
statement
  : LOGIN primary { $$ = GSLoginNode(XS_LOGIN, $2, TR_NULL_HANDLE); }
  | LOGIN primary primary { $$ = GSLoginNode(XS_LOGIN, $2, $3); }
  | PASSWORD primary { $$ = GSPasswordNode(XS_PASSWORD, $2, TR_NULL_HANDLE); }
  | PASSWORD primary primary { $$ = GSPasswordNode(XS_PASSWORD, $2, $3); }
  | ENCRYPT cipher_object { $$ = GSCipherNode(XS_ENCRYPT, $2); }
  | DECRYPT cipher_object { $$ = GSCipherNode(XS_DECRYPT, $2); }
  ;

cipher_object
  : OBJECT_NAME { $$ = $1; }
  | QUALIFIED_OBJECT { $$ = PRSMemberObject($1); }
  | QUALIFIED_NAME { $$ = PRSMemberObject($1); }
  ;
