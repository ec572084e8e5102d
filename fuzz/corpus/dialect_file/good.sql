TARVOSK|x
Y|N|first|second|1|T|0
# comment
44|2|Y|N|=
124|1|Y|Y|UPPER(#1\|x)
240|-1|Y|Y|COALESCE(#*)

20|2|Y|Y|ignored
