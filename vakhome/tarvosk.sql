# The SQL dialect of servers reached through the JDBC module ("tarvosk" and
# its aliases), in SQL that PostgreSQL and standard SQL servers accept.
# Line 1 names the server, line 2 holds the seven header values; then one
# line per expression node kind: kind | operand class (0 operand, 1 to 3
# operands, -1 n-ary) | exact (the result depends only on the operands) |
# translatable (the server evaluates it) | template. Every kind the
# compiler builds has its line; a kind the server has no equal for is not
# translatable and stays with the agent. In templates "#1" to "#3" are the
# operands, "i" after one marks an integer operand, "#n" the repeat point of
# an n-ary list and "#{...}" the repeated group of the first-non-null list;
# a backslash takes the next character literally. The list ends at the
# first empty line.
tarvosk
1|0|||1|0|1
0|0|Y|Y|NULL
1|0|Y|Y|#1
2|0|N|Y|#1
3|0|N|N|
4|0|Y|Y|#1
5|0|Y|N|
6|0|Y|N|
7|0|Y|N|
8|0|Y|N|
9|0|Y|N|
10|0|Y|N|
11|0|N|N|
12|0|Y|Y|#1
13|0|Y|Y|#1
14|0|Y|N|
15|0|N|N|
16|0|N|N|
17|0|N|Y|#1
20|2|Y|Y|(#1 + #2)
21|2|Y|Y|(#1 - #2)
22|2|Y|Y|(#1 * #2)
23|2|Y|Y|(#1 / #2)
24|2|Y|Y|POWER(#1, #2)
40|2|Y|Y|#1 < #2
41|2|Y|Y|#1 > #2
42|2|Y|Y|#1 <= #2
43|2|Y|Y|#1 >= #2
44|2|Y|Y|#1 = #2
45|2|Y|Y|#1 <> #2
46|2|Y|Y|#1 LIKE #2
47|2|Y|Y|#1 IN #2
48|2|N|N|
49|2|N|N|
60|2|Y|Y|(#1 AND #2)
61|2|Y|Y|(#1 OR #2)
62|2|Y|Y|((#1) <> (#2))
70|2|Y|N|
71|2|Y|Y|RPAD(CAST(#1 AS VARCHAR), #2i)
72|2|Y|N|
73|2|Y|N|
74|2|Y|N|
75|2|Y|Y|CASE WHEN #1 THEN #2 END
76|2|N|N|
77|2|N|N|
78|2|Y|N|
79|2|Y|N|
80|2|Y|N|
81|2|N|N|
82|2|N|N|
83|2|Y|N|
84|2|Y|N|
85|2|Y|N|
86|2|Y|Y|SUBSTRING(#1 FROM 1 FOR #2i)
87|2|Y|Y|RIGHT(#1, #2i)
89|2|Y|N|
90|2|Y|N|
91|2|Y|N|
92|2|Y|N|
93|2|Y|N|
94|2|Y|N|
95|2|Y|N|
96|2|Y|N|
97|2|N|N|
100|1|Y|Y|SUM(#1)
101|1|Y|Y|COUNT(#1)
102|1|Y|Y|AVG(#1)
103|1|Y|Y|MAX(#1)
104|1|Y|Y|MIN(#1)
121|1|Y|N|
122|1|Y|Y|(NOT #1)
123|1|Y|Y|(#1 IS NULL)
124|1|Y|N|
125|1|Y|N|
126|1|Y|N|
127|1|Y|N|
128|1|Y|N|
129|1|Y|N|
130|1|Y|N|
131|1|Y|N|
132|1|Y|N|
133|1|Y|N|
134|1|Y|N|
135|1|Y|N|
136|1|Y|N|
137|1|Y|N|
138|1|Y|N|
139|1|Y|N|
140|1|Y|N|
141|1|Y|N|
142|1|Y|N|
143|1|Y|N|
144|1|Y|N|
145|1|Y|N|
146|1|Y|N|
147|1|Y|N|
148|1|Y|N|
149|1|Y|N|
150|1|Y|N|
151|1|Y|N|
152|1|Y|N|
153|1|Y|N|
154|1|Y|N|
155|1|Y|N|
156|1|Y|N|
157|1|Y|N|
158|1|Y|N|
159|1|Y|N|
160|1|Y|N|
161|1|Y|N|
162|1|Y|N|
163|1|Y|N|
164|1|Y|N|
165|1|Y|N|
166|1|Y|N|
167|1|N|N|
168|1|Y|N|
169|1|Y|N|
170|1|Y|N|
171|1|Y|N|
172|1|Y|N|
173|1|Y|N|
177|1|Y|N|
178|1|Y|N|
179|1|Y|N|
180|1|N|N|
181|1|N|N|
182|1|N|N|
183|1|N|N|
184|1|N|N|
185|1|N|N|
186|1|N|N|
187|1|Y|N|
188|1|Y|N|
189|1|N|N|
190|1|N|N|
191|1|N|N|
192|1|N|N|
193|1|N|N|
194|1|N|N|
195|1|N|N|
196|1|N|N|
197|1|N|N|
198|1|Y|N|
199|1|N|N|
200|1|N|N|
204|1|Y|N|
210|3|Y|Y|(#1 BETWEEN #2 AND #3)
211|3|Y|N|
212|3|Y|N|
214|3|N|N|
215|3|N|N|
216|3|N|N|
218|3|N|N|
220|0|Y|Y|
221|0|Y|Y|ALL
222|0|Y|Y|ANY
238|0|N|N|
240|-1|Y|Y|COALESCE(#1#{, #2})
241|-1|N|N|
242|-1|N|N|
243|-1|N|N|
244|-1|Y|Y|(#1 \|\| #n)
245|-1|Y|Y|(#1, #n)
246|-1|N|Y|#1
247|-1|N|N|
248|-1|Y|N|
249|-1|Y|N|
251|-1|N|N|
252|-1|N|N|
253|-1|N|N|
254|-1|N|N|
255|-1|N|N|
256|-1|Y|N|
257|-1|N|Y|#1
258|-1|N|N|
259|-1|N|N|
260|-1|N|N|
261|-1|N|N|
262|-1|N|N|
263|-1|N|N|
264|-1|N|N|
265|-1|N|N|
266|-1|N|N|
267|-1|N|N|
268|-1|N|N|
