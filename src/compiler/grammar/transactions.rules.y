/* TRANSACTION [READ], BEGIN WORK; ENDTRANSACTION, COMMIT WORK;
   QUITTRANSACTION, ROLLBACK WORK; CONNECT TO server USING (texts) and
   DISCONNECT FROM server, run by transaction control. */
statement
  : TRANSACTION { $$ = GSTransactionNode(XS_TRANSACTION, GS_TRANSACTION_UPDATE); }
  | TRANSACTION READ { $$ = GSTransactionNode(XS_TRANSACTION, GS_TRANSACTION_READ); }
  | BEGIN_ WORK { $$ = GSTransactionNode(XS_TRANSACTION, GS_TRANSACTION_UPDATE); }
  | ENDTRANSACTION { $$ = GSTransactionNode(XS_END_TRANSACTION, 0); }
  | COMMIT WORK { $$ = GSTransactionNode(XS_END_TRANSACTION, 0); }
  | QUITTRANSACTION { $$ = GSTransactionNode(XS_QUIT_TRANSACTION, 0); }
  | ROLLBACK WORK { $$ = GSTransactionNode(XS_QUIT_TRANSACTION, 0); }
  | CONNECT TO primary USING primary { $$ = GSConnectNode($3, $5); }
  | DISCONNECT FROM primary { $$ = GSDisconnectNode($3); }
  ;
