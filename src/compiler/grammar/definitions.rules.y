/* "! create$$ directory.object condition": the condition of a relationship
   or role, compiled over the sets it names and stored with the object at
   once (nothing is dispatched). */
statement
  : '!' CREATE definition_object condition { PRS_GUARD(); PRS_ACT(PRSStoreDefinition($4)); }
  | '!' CREATE derivation_field expression { PRS_GUARD(); PRS_ACT(PRSStoreDerivation($4)); }
  ;

/* "! create$$ directory.owner.field expression": a field's derivation,
   compiled over its owner, or a variable's expression. */
derivation_field
  : QUALIFIED_NAME { PRS_ACT(PRSDerivationStart(PRSMemberObject($1))); }
  ;

definition_object
  : QUALIFIED_OBJECT { PRS_ACT(PRSDefinitionStart(PRSMemberObject($1))); }
  ;
