tarvosk
1|0|a|b|1|0|1
5|2|Y|Y|tail\