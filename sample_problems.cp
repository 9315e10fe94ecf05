UTF-8
1 #2
//#TAGS
//#miniature
//#sacrifice
//@Answers: Ra1-a6
{Paul Morphy (attributed), the rook sacrifice 1.Ra6}
kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1

2 #2
//#TAGS
//#castling
//@Answers: 0-0
{Quorvel test position, generated and checked by brute force: castling key}
8/8/2P5/p7/5R2/6k1/8/R3K2R w KQ - 0 1

3 #2 ALLSOLUTIONS
//#TAGS
//#promotion
//@Answers: g7-g8Q, g7-g8R
{King and pawn: queen or rook promotion both mate in 2}
8/k5P1/2K5/8/8/8/8/8 w - - 0 1

4 #2
//@Answers: Kg4-g3
{Quorvel test position, generated and checked by brute force: quiet king key}
1Q6/8/N7/8/6K1/8/8/7k w - - 0 1

5 #2
//@Answers: Re8-e2
{Quorvel test position, generated and checked by brute force}
2R1R3/8/8/8/6K1/8/8/1k6 w - - 0 1

6 #2
//@Answers: Qb1-f1
{Quorvel test position, generated and checked by brute force}
8/8/2K5/4k3/6R1/8/8/1Q6 w - - 0 1

7 #2
//@Answers: Rc2-b2
{Quorvel test position, generated and checked by brute force}
8/8/8/k6P/2R3K1/8/2R5/8 w - - 0 1

8 #2
//@Answers: Ne6-c5
{Quorvel test position, generated and checked by brute force}
1k6/8/1P2N3/7K/8/8/R7/1N6 w - - 0 1

9 #2
//@Answers: Qd7-g4
{Quorvel test position, generated and checked by brute force}
8/3Q4/3p3k/8/4B3/8/1PK5/8 w - - 0 1

10 #2 ALLSOLUTIONS
//@Answers: Re4-b4, Rf5-b5
{Quorvel test position, generated and checked by brute force: two keys}
3K4/8/8/5R2/4R3/8/2B5/k7 w - - 0 1

11 #2 ALLSOLUTIONS
//#TAGS
//#promotion
//@Answers: d7-d8Q, d7-d8R
{Quorvel test position, generated and checked by brute force: two keys, one an underpromotion}
1N6/Q2P4/8/8/8/7p/K7/2k5 w - - 0 1

12 #2 ALLSOLUTIONS
//@Answers: Rb5-f5, Rc8-f8
{Quorvel test position, generated and checked by brute force: two keys}
2R5/K1N5/8/1R6/7Q/8/6k1/8 w - - 0 1

13 #2 ALLSOLUTIONS
//#TAGS
//#en passant
//@Answers: Qb4-b5, g2-g4
{Quorvel test position, generated and checked by brute force: two keys; after 1.g4+ Black may take en passant}
8/6p1/1R6/7k/1Q3p2/7K/6Pp/8 w - - 0 1

14 #2
//#TAGS
//#promotion
//@Answers: e7-e8R
{Quorvel test position, generated and checked by brute force: underpromotion to a rook}
6K1/4P3/5k2/2R5/8/8/8/3B4 w - - 0 1

15 #2
//#TAGS
//#castling
//@Answers: 0-0-0
{Quorvel test position, generated and checked by brute force: long castling key}
8/5p2/1Q4p1/8/2k4p/P7/8/R3K3 w Q - 0 1

16 #3
//@Answers: Qe5-b5
{Quorvel test position, generated and checked by brute force}
8/3K3B/8/4Q3/8/k7/8/8 w - - 0 1

17 #3
//@Answers: Rd6-g6
{Quorvel test position, generated and checked by brute force}
8/1P6/3R4/1K6/8/8/8/7k w - - 0 1

18 #3
//@Answers: a6-a7
{Quorvel test position, generated and checked by brute force}
1K6/6R1/P7/8/8/3B4/8/7k w - - 0 1

19 #3 ALLSOLUTIONS
//@Answers: Rd5-b5, Rd5-d7, Rh2-h7
{Quorvel test position, generated and checked by brute force: three keys}
1k6/8/8/N2R4/3K4/8/7R/8 w - - 0 1

20 #3
//@Answers: Qa5-c7
{Quorvel test position, generated and checked by brute force}
8/3Nk3/7P/Q2B4/8/8/3K4/8 w - - 0 1

21 #3
//@Answers: Qd6-e5
{Quorvel test position, generated and checked by brute force}
8/8/B2Q4/3P4/7k/8/3K2P1/8 w - - 0 1

22 #3 ALLSOLUTIONS
//#TAGS
//#promotion
//@Answers: h7-h8Q, h7-h8R
{Quorvel test position, generated and checked by brute force: queen or rook promotion}
8/7P/8/6p1/3N4/6K1/8/N5k1 w - - 0 1

23 #3
//@Answers: Na6-b8
{Quorvel test position, generated and checked by brute force}
8/2p2K2/NkB5/8/2R2P2/8/8/8 w - - 0 1

24 #3
//#TAGS
//#castling
//@Answers: 0-0-0
{Quorvel test position, generated and checked by brute force: long castling key}
8/8/7B/8/3R4/2k5/8/R3K3 w Q - 0 1

25 #3 ALLSOLUTIONS
//#TAGS
//#promotion
//@Answers: Bc6:f3, e7-e8Q, e7-e8R
{Quorvel test position, generated and checked by brute force: three keys}
5K1k/4P3/2B2N1p/8/8/5n2/8/8 w - - 0 1

26 #4
//@Answers: g2-g4
{Quorvel test position, generated and checked by brute force: the pawn's double step}
8/7k/6R1/8/7N/1K6/6P1/6B1 w - - 0 1

27 #4
//@Answers: Nc3-e4
{Quorvel test position, generated and checked by brute force}
8/8/8/8/K7/Q1N5/7k/8 w - - 0 1

28 #4
//@Answers: Ra8-d8
{Quorvel test position, generated and checked by brute force}
R7/8/8/8/5K2/7N/4k3/8 w - - 0 1

29 #4 ALLSOLUTIONS
//@Answers: Ne7-g6, Rc6-c4
{Quorvel test position, generated and checked by brute force: two keys}
8/4N1K1/2R5/6k1/8/3p1B2/8/8 w - - 0 1

30 #4
//@Answers: c7-c8Q
{Quorvel test position, generated and checked by brute force}
7B/K1PRp1r1/8/8/8/8/8/2k5 w - - 0 1

31 #4
//@Answers: d7-d8Q
{Quorvel test position, generated and checked by brute force}
8/k2P3Q/8/4B2p/3p4/8/2npK3/8 w - - 0 1

32 #4
//@Answers: Rb3:b4
{Quorvel test position, generated and checked by brute force}
3k4/8/2R5/8/Br4N1/1R2K3/8/8 w - - 0 1

33 #5
//@Answers: Re3-e7
{Quorvel test position, generated and checked by brute force}
8/8/1k6/5B2/1K6/4R1p1/6P1/8 w - - 0 1

34 #5
//@Answers: Rc7:c3
{Quorvel test position, generated and checked by brute force}
8/2R5/8/8/6B1/2r2K2/B7/4k3 w - - 0 1

35 #8
//#TAGS
//#endgame
//@Answers: Qb1-f5
{Queen against bare king, depth to mate checked by a retrograde table of all such endings: the only move that mates in 8}
8/8/8/8/8/5k2/8/KQ6 w - - 0 1

36 #9
//#TAGS
//#endgame
//@Answers: Ka1-b2
{Queen against bare king, depth to mate checked by a retrograde table of all such endings: only the king move mates in 9}
8/8/5k2/8/8/8/8/KQ6 w - - 0 1
