/* CREATE kind name [IN] [directory] {$FN n | $SN n} [DELETE | KEEP]
   [PERUSER]; CREATE IN set.field [kind word]; ERASE kind name [FROM]
   [directory] [DELETE | KEEP]; ERASE IN set.field; RENAME kind name AS
   new-name [IN] [directory]; ACCESS directory [READ | UPDATE]; RELEASE
   directory. They act at once and build nothing. */
statement
  : CREATE object_kind new_name command_directory create_options file_choice create_peruser {
      PRS_GUARD();
      PRS_ACT(PRSCreateObject($2, $3, $4));
      $$ = TR_NULL_HANDLE;
    }
  | CREATE IN QUALIFIED_NAME index_word {
      PRS_GUARD();
      PRS_ACT(PRSChangeIndex(PRSMemberObject($3), true, $4));
      $$ = TR_NULL_HANDLE;
    }
  | ERASE object_kind OBJECT_NAME command_directory file_choice {
      PRS_GUARD();
      PRS_ACT(PRSEraseObject($2, $3, $4));
      $$ = TR_NULL_HANDLE;
    }
  | ERASE object_kind named_object command_directory file_choice {
      PRS_GUARD();
      PRS_ACT(PRSEraseObject($2, $3, $4));
      $$ = TR_NULL_HANDLE;
    }
  | ERASE IN QUALIFIED_NAME {
      PRS_GUARD();
      PRS_ACT(PRSChangeIndex(PRSMemberObject($3), false, nullptr));
      $$ = TR_NULL_HANDLE;
    }
  | RENAME object_kind OBJECT_NAME AS new_name command_directory {
      PRS_GUARD();
      PRS_ACT(PRSRenameObject($2, $3, $5, $6));
      $$ = TR_NULL_HANDLE;
    }
  | RENAME object_kind named_object AS new_name command_directory {
      PRS_GUARD();
      PRS_ACT(PRSRenameObject($2, $3, $5, $6));
      $$ = TR_NULL_HANDLE;
    }
  | ACCESS OBJECT_NAME access_mode {
      PRS_GUARD();
      PRS_ACT(PRSAccessDirectory($2, $3));
      $$ = TR_NULL_HANDLE;
    }
  | RELEASE OBJECT_NAME {
      PRS_GUARD();
      PRS_ACT(PRSReleaseDirectory($2));
      $$ = TR_NULL_HANDLE;
    }
  ;

/* The kind of object a command names (its object kind code); a CREATE or
   ERASE FIELD names the field's owner first. */
object_kind
  : ENTITYSET { PRSBeginDictionaryCommand(); $$ = DD_KIND_ENTITY_SET; }
  | ENTITYSET SET { PRSBeginDictionaryCommand(); $$ = DD_KIND_ENTITY_SET; }
  | RELATIONSHIP { PRSBeginDictionaryCommand(); $$ = DD_KIND_RELATIONSHIP; }
  | MENU { PRSBeginDictionaryCommand(); $$ = DD_KIND_MENU; }
  | FORM { PRSBeginDictionaryCommand(); $$ = DD_KIND_FORM; }
  | FORM ENTITYSET { PRSBeginDictionaryCommand(); $$ = DD_KIND_INCORE_ENTITY; }
  | DISPLAY { PRSBeginDictionaryCommand(); $$ = DD_KIND_DISPLAY; }
  | DOCUMENT { PRSBeginDictionaryCommand(); $$ = DD_KIND_DOCUMENT; }
  | DIRECTORY { PRSBeginDictionaryCommand(); $$ = DD_KIND_DIRECTORY; }
  | ROLE { PRSBeginDictionaryCommand(); $$ = DD_KIND_ROLE; }
  | VARIABLE { PRSBeginDictionaryCommand(); $$ = DD_KIND_VARIABLE; }
  | SET { PRSBeginDictionaryCommand(); $$ = DD_KIND_SET; }
  | WINDOW { PRSBeginDictionaryCommand(); $$ = DD_KIND_WINDOW; }
  | CONSTANT { PRSBeginDictionaryCommand(); PRSNoConstantSubstitution(); $$ = DD_KIND_CONSTANT; }
  | FIELD field_owner { PRSBeginDictionaryCommand(); PRS_ACT(PRSFieldOwner($2)); $$ = DD_KIND_FIELD; }
  ;

field_owner
  : object_name
  ;

/* A name to create: new (a word), or taken already (7854 follows); kept
   until the command acts. */
new_name
  : WORD { $$ = PRSKeepName($1); }
  | NAME { $$ = PRSKeepName($1); }
  | OBJECT_NAME { $$ = PRSKeepName(PRSObjectText($1)); }
  ;

/* A field or variable named by a command. */
named_object
  : NAME { $$ = PRSNamedObject($1); }
  ;

command_directory
  : %empty { $$ = nullptr; }
  | IN { $$ = nullptr; }
  | FROM { $$ = nullptr; }
  | OBJECT_NAME { $$ = $1; }
  | IN OBJECT_NAME { $$ = $2; }
  | FROM OBJECT_NAME { $$ = $2; }
  ;

create_options
  : %empty
  | create_options DOLLAR_OPTION NUMBER { PRSCreateOption($2, $3); }
  ;

file_choice
  : %empty
  | DELETE { PRSFileChoice(2); }
  | KEEP { PRSFileChoice(3); }
  ;

create_peruser
  : %empty
  | PERUSER { PRSCreatePeruser(); }
  ;

index_word
  : %empty { $$ = nullptr; }
  | WORD { $$ = PRSKeepName($1); }
  | STRING { $$ = PRSKeepName($1); }
  ;

access_mode
  : %empty { $$ = 1; }
  | READ { $$ = 1; }
  | UPDATE { $$ = 2; }
  ;
