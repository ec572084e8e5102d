/* SET statements of options, switches and output settings. */
%code {
#include "compiler/builders/statistics_builders.h"
}
%token COLUMN 272 MESSAGES 280 PAGESIZE 283 PAGEWIDTH 284 SAVE 290 RESTORE 291 RESET 292
%token WINDOW 300 FLOW 555 BLOCKFACTOR 608 XREF 570 DEPENDENCY 542 DEFAULTTYPE 583 TRIM 576
%token XML 356 XMLSIMPLE 358 XMLHEADER 357 DOCUMENT 514 FOR 304
%token APPEND 562 ROWELEMENT 359 CONNECTOR 377 MEMORY 317
%token INITIALIZE 319 PERUSER 318 SEQUENCENUMBER 316
%token SIZE 302
%token VALIDDATE 609 JAVATRACE 610 NULLSLAST 611 SERVERSETS 612
%type <number> set_option_word set_constant
%type <handle> set_value statistics_number
%type <text> set_word
