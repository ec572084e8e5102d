/* "! create$$ directory.object condition": the condition of a relationship
   or role, compiled over the sets it names and stored with the object at
   once (nothing is dispatched). */
statement
  : '!' CREATE definition_object condition { PRS_GUARD(); PRS_ACT(PRSStoreDefinition($4)); }
  ;

definition_object
  : QUALIFIED_OBJECT { PRS_ACT(PRSDefinitionStart(PRSMemberObject($1))); }
  ;
