/* "! create$$ directory.object condition": the condition of a relationship
   or role, compiled over the sets it names and stored with the object at
   once (nothing is dispatched). "! create$$ 16 set-text in directory":
   a named set's text; the set being created is declared with the sets of
   its description, which is compiled, not run. */
statement
  : '!' CREATE definition_object condition { PRS_GUARD(); PRS_ACT(PRSStoreDefinition($4)); }
  | '!' CREATE derivation_field expression { PRS_GUARD(); PRS_ACT(PRSStoreDerivation($4)); }
  | '!' CREATE definition_kind set_list WHERE definition_condition definition_order IN OBJECT_NAME {
      PRS_GUARD();
      PRS_ACT(PRSCompileDefinition($3, PRSDefinitionQuery($6, $7), $9));
    }
  | '!' CREATE set_text_kind set_description SET_TEXT_IN OBJECT_NAME {
      PRS_GUARD();
      PRS_ACT(PRSCompileSetText($4, $6));
    }
  ;

set_text_kind
  : SET_TEXT_KIND { PRS_ACT(PRSOpenSetContext()); }
  ;

/* "! create$$ kind sets where key = 'text' [and key = 'text'] [sorted by
   keys] in directory": CREATE's generated definition query, run at once
   by the definition compiler. */
definition_kind
  : NUMBER { PRS_ACT(PRSOpenSetContext()); $$ = $1; }
  ;

definition_condition
  : definition_test
  | definition_test AND definition_test { $$ = CMPBinaryNode(EK_AND, $1, $3); }
  ;

definition_test
  : definition_field '=' definition_text { $$ = CMPBinaryNode(EK_EQUAL, $1, $3); }
  ;

definition_field
  : NAME { $$ = PRSNameOperand($1); }
  ;

definition_text
  : STRING { $$ = PRSTextValue(PRS_LOOKAHEAD_READ); }
  ;

definition_order
  : %empty { $$ = TR_NULL_HANDLE; }
  | ORDER BYE sort_keys { $$ = $3; }
  ;


/* "! create$$ directory.owner.field expression": a field's derivation,
   compiled over its owner, or a variable's expression. */
derivation_field
  : QUALIFIED_NAME { PRS_ACT(PRSDerivationStart(PRSMemberObject($1))); }
  ;

definition_object
  : QUALIFIED_OBJECT { PRS_ACT(PRSDefinitionStart(PRSMemberObject($1))); }
  ;
