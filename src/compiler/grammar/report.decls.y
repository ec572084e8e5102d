/* REPORT: the report options, the report lines and the item options. */
%code {
#include "compiler/parser/report_actions.h"
}
%token LINE 380 DETAIL 381 REPORT 382 MASK 383 PAGE 384 FOOTING 385 LEVEL 390 ENDREPORT 391
%token ACROSS 392 RIGHT 393 LEFTMARGIN 394 NOPRINT 395 UNDERLINE 273 END 276
%token <number> PAGE_SETTING 386 ITEM_FLAG 387 ITEM_BREAK 388 ITEM_SIZE 389
%type <handle> report_items report_item report_where row_headings row_footings
%type <number> column_headings page_breaks section_format break_level
