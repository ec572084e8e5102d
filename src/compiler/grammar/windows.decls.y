/* The window statements. */
%token ACTIVATE 305 DEACTIVATE 416 MOVE 418 MAXIMIZE 431 MINIMIZE 432 AT 370 STATUSBARTEXT 315
%type <number> window_verb window_modes window_attribute window_attribute_body window_size_kind
%type <number> position_code window_scroll_kind
