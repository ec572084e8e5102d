/* LOGIN user [password]; PASSWORD new, PASSWORD old new; ENCRYPT object,
   DECRYPT object; PERMISSION object (OWNER | GROUP | OTHERWISE) rights
   (OTHERWISE is the token of ELSE). A field or variable named by a plain
   word stands for its object, except after SET, where the word leads a
   session option. The values of LOGIN and PASSWORD are secrets: the lexer
   keeps their texts out of errors and traces. */
statement
  : LOGIN primary { $$ = GSLoginNode(XS_LOGIN, $2, TR_NULL_HANDLE); }
  | LOGIN primary primary { $$ = GSLoginNode(XS_LOGIN, $2, $3); }
  | PASSWORD primary { $$ = GSPasswordNode(XS_PASSWORD, $2, TR_NULL_HANDLE); }
  | PASSWORD primary primary { $$ = GSPasswordNode(XS_PASSWORD, $2, $3); }
  | ENCRYPT object_name { $$ = GSCipherNode(XS_ENCRYPT, $2); }
  | DECRYPT object_name { $$ = GSCipherNode(XS_DECRYPT, $2); }
  | PERMISSION object_name permission_class permission_rights {
      PRS_GUARD();
      PRS_ACT(GSPermission($2, $3, $4) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | SET cipher_object option_code primary {
      PRS_GUARD();
      PRS_ACT(GSObjectOption($2, $3, $4, false) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | SET cipher_object option_code '-' primary {
      PRS_GUARD();
      PRS_ACT(GSObjectOption($2, $3, $5, true) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | COMPILE object_name {
      PRS_GUARD();
      PRS_ACT(GSCompile($2) == 0 ? PRS_PARSED : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | UNCOMPILE object_name {
      PRS_GUARD();
      PRS_ACT(GSUncompile($2) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  | DEPENDENCY { PRSNoConstantSubstitution(); } dependency_kind dependency_for dependency_objects {
      PRS_GUARD();
      PRS_ACT(GSDependency($3) == 0 ? PRS_CONTINUE : PRS_FAILED);
      $$ = TR_NULL_HANDLE;
    }
  ;

/* DEPENDENCY: plain 1, SYSTEM 2, RESET 3; FOR may stand before the objects. */
dependency_kind
  : %empty { $$ = DEP_LIST_PLAIN; }
  | SYSTEM { $$ = DEP_LIST_SYSTEM; }
  | RESET { $$ = DEP_LIST_RESET; }
  ;

dependency_for
  : %empty
  | FOR
  ;

dependency_objects
  : %empty { GSDependencyBegin(); }
  | dependency_objects object_name { GSDependencyObject($2); }
  ;

/* SET object HEADINGS value, REQUIRED value, number value: the option code. */
option_code
  : REQUIRED { $$ = $1; }
  | HEADINGS { $$ = OBJ_OPTION_HEADINGS; }
  | NUMBER { $$ = $1; }
  ;

/* OWNER 0, GROUP 1, OTHERWISE 2; the rights ORed, none clears the class. */
permission_class
  : OWNER { $$ = 0; }
  | GROUP { $$ = 1; }
  | ELSE { $$ = 2; }
  ;

permission_rights
  : %empty { $$ = 0; }
  | permission_rights READ { $$ = $1 | GS_RIGHT_READ; }
  | permission_rights UPDATE { $$ = $1 | GS_RIGHT_UPDATE; }
  | permission_rights ADD { $$ = $1 | GS_RIGHT_ADD; }
  | permission_rights CHANGE { $$ = $1 | GS_RIGHT_CHANGE; }
  | permission_rights DELETE { $$ = $1 | GS_RIGHT_DELETE; }
  ;

cipher_object
  : OBJECT_NAME { $$ = $1; }
  | QUALIFIED_OBJECT { $$ = PRSMemberObject($1); }
  | QUALIFIED_NAME { $$ = PRSMemberObject($1); }
  ;
