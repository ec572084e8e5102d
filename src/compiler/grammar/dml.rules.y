/* ADD count [FROM set-description] [LET assignments] [PROMPT|FORMAT
   [fields]] [COMPUTE items] [-> name]; INSERT INTO set [(fields)] VALUES
   (values); CHANGE count set-description [FROM ...] [LET ...] [PROMPT
   ...]; UPDATE [ALL] sets SET field = value {, field = value} [WHERE ...];
   DELETE count set-description, DELETE [ALL] FROM set-description and
   the generated "! DELETE". A count left out is 1 (ADD: ALL). The
   target sets are the statement's first set context, the sets of FROM
   the second. */
statement
  : add_keyword count_all add_set dml_from dml_let dml_prompt compute_clause find_target
      { $$ = PRSAddStatement($2, $3, $7); }
  | insert_keyword IN insert_set insert_fields VALUES { PRSInsertValuesStart(); } '(' insert_values ')'
      compute_clause find_target
      { $$ = PRSInsertStatement($3, $10); }
  | change_keyword count_one set_spec dml_from dml_let dml_prompt compute_clause find_target
      { $$ = PRSChangeStatement($2, $3, $7); }
  | update_keyword update_all update_sets SET update_assignments where_clause compute_clause find_target
      { $$ = PRSUpdateStatement(PRSSetDescription($6), $7); }
  | delete_keyword count_one delete_spec compute_clause find_target { $$ = PRSDeleteStatement($2, $3); }
  | delete_keyword FROM delete_spec compute_clause find_target
      { $$ = PRSDeleteStatement(PRSRecordCountAll(), $3); }
  | delete_keyword ALL FROM delete_spec compute_clause find_target
      { $$ = PRSDeleteStatement(PRSRecordCountAll(), $4); }
  | '!' { PRS_ACT(PRSGeneratedCommandAllowed() ? PRS_CONTINUE : PRS_FAILED); }
      delete_keyword count_one delete_spec { $$ = PRSDeleteStatement($4, $5); }
  ;

add_keyword
  : ADD { PRS_ACT(PRSStartDml()); }
  ;

insert_keyword
  : INSERT { PRS_ACT(PRSStartDml()); }
  ;

change_keyword
  : CHANGE { PRS_ACT(PRSStartDml()); }
  ;

update_keyword
  : UPDATE { PRS_ACT(PRSStartDml()); }
  ;

delete_keyword
  : DELETE { PRS_ACT(PRSStartDml()); }
  ;

/* ADD takes one entity set or relationship of kind 7, without roles. */
add_set
  : set_name role_part alias_part { $$ = PRSAddTarget($1, $2, $3); }
  ;

insert_set
  : set_name { $$ = PRSAddTarget($1, TR_NULL_HANDLE, nullptr); }
  ;

dml_from
  : %empty
  | FROM { PRS_ACT(PRSOpenSource()); } set_spec { PRSSourceSet($3); }
  ;

dml_let
  : %empty
  | LET dml_assignments
  ;

dml_assignments
  : dml_assignment
  | dml_assignments dml_assignment
  ;

dml_assignment
  : dml_field '=' expression { PRSDmlAssign($1, $3); }
  ;

/* A field of the target sets. */
dml_field
  : NAME { $$ = PRSDmlTarget($1); }
  | QUALIFIED_NAME { $$ = PRSDmlQualifiedTarget($1); }
  ;

dml_prompt
  : %empty
  | PROMPT { PRS_ACT(PRSPromptStart(GS_PROMPT)); } prompt_fields
  | FORMAT { PRS_ACT(PRSPromptStart(GS_FORMAT)); } prompt_fields
  ;

prompt_fields
  : %empty
  | prompt_fields dml_field { PRSPromptField($2); }
  ;

insert_fields
  : %empty
  | '(' insert_field_list ')'
  ;

insert_field_list
  : dml_field { PRSInsertField($1); }
  | insert_field_list ',' dml_field { PRSInsertField($3); }
  ;

insert_values
  : expression { PRSInsertValue($1); }
  | insert_values ',' expression { PRSInsertValue($3); }
  ;

update_all
  : %empty
  | ALL
  ;

update_sets
  : set_item
  | update_sets ',' set_item { $$ = $3; }
  ;

/* A WHERE after a value starts the statement's condition. */
update_assignments
  : update_assignment
  | update_assignments ',' update_assignment
  ;

update_assignment
  : dml_field '=' expression %prec OR { PRSDmlAssign($1, $3); }
  ;

/* DELETE works on one set, which is no form, menu or in-core entity set;
   the refusal comes before the sets are planned. */
delete_spec
  : delete_sets
  | delete_sets KEEP keep_refs { $$ = PRSKeepStatement($1, PRSKeepCount()); }
  ;

delete_sets
  : set_list { PRS_ACT(PRSCheckDeleteSets()); } where_clause { $$ = PRSSetDescription($3); }
  ;
