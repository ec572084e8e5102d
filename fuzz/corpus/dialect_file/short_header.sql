tarvosk
1|0|a
