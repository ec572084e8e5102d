# Joins the statement grammar's fragments into one bison input: every
# declarations part, "%%", every rules part (DECLS and RULES list the files,
# separated by '|'), then "%%" and the parser's closing code (TAIL).
string(REPLACE "|" ";" decls "${DECLS}")
string(REPLACE "|" ";" rules "${RULES}")
file(WRITE ${OUT} "")
foreach(part ${decls})
  file(READ ${part} text)
  file(APPEND ${OUT} "${text}\n")
endforeach()
file(APPEND ${OUT} "%%\n")
foreach(part ${rules})
  file(READ ${part} text)
  file(APPEND ${OUT} "${text}\n")
endforeach()
file(APPEND ${OUT} "%%\n")
file(READ ${TAIL} text)
file(APPEND ${OUT} "${text}")
