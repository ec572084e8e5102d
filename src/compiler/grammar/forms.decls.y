/* The screen, form and menu statements. */
%code {
#include "compiler/builders/form_builders.h"
#include "compiler/builders/painter_command.h"
#include "compiler/parser/form_actions.h"
}
%token CLEARSCREEN 404 CURSOR 306 SCREEN 324 OPEN 417 DEFINE 343 FOCUS 308 TOOLBAR 313
%token SCROLL 406 DYNAMICLIST 375 BORDER 402 FOREGROUND 407 FUNCTIONKEYS 415 ENTER 414
%token <number> TRANSMIT 409
%token IMMEDIATELY 411 ALWAYS 412 FONT 433 FONTSIZE 434 VERB 312 OBJECTEVENT 314
%token MOUSEPOINTER 311
%type <number> form_or_menu open_word open_flags display_options display_option form_attribute attribute_body
%type <number> key_position scroll_aggregate
%type <handle> field_list field_list_opt field_item optional_expression limit_value key_pairs key_pair key_operand
%type <handle> toolbar_items list_subscript list_value
%type <object> list_variable scroll_form
%type <number> scroll_rows
%type <text> key_name define_name
%type <object> define_directory
