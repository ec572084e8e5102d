tarvosk
1|0|a|b|1|0|1
300|2|Y|Y|x
