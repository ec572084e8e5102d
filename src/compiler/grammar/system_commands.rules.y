/* SYSTEM text [RESET | CLOSE] [number] [BACKGROUND]; GRAPH text [number]
   [BACKGROUND]; HELP [text]; SLEEP seconds; PRINT object; EDIT program
   [BACKGROUND]. The only number allowed is 28 (the screen is left as it
   is). */
statement
  : SYSTEM expression system_variant system_number system_background {
      $$ = GSSystemNode($2, $3, $4, $5 != 0);
    }
  | GRAPH expression system_number system_background { $$ = GSSystemNode($2, XS_SYSTEM_GRAPH, $3, $4 != 0); }
  | HELP { $$ = GSSystemNode(TR_NULL_HANDLE, XS_SYSTEM_HELP, -1, false); }
  | HELP expression { $$ = GSSystemNode($2, XS_SYSTEM_HELP, -1, false); }
  | SLEEP expression { $$ = GSSystemNode($2, XS_SYSTEM_SLEEP, -1, false); }
  | PRINT object_name { $$ = GSPrintNode($2); }
  | EDIT object_name system_background { $$ = GSEditNode($2, $3 != 0); }
  ;

system_variant
  : %empty { $$ = XS_SYSTEM_RUN; }
  | RESET { $$ = XS_SYSTEM_RESET; }
  | CLOSE { $$ = XS_SYSTEM_CLOSE; }
  ;

system_number
  : %empty { $$ = -1; }
  | NUMBER { $$ = $1; }
  ;

system_background
  : %empty { $$ = 0; }
  | BACKGROUND { $$ = 1; }
  ;
