UTF-8
1 #2
//@Answers: Qa7-h7
{Samuel Loyd, New York Commercial Advertiser, 1897}
3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 w - - 0 1

2 #2
//@Answers: Qc2-h7
{Samuel Loyd, Baltimore Herald, 1880}
8/8/8/8/1BB5/NN6/krQ5/7K w - - 0 1

3 #2
//@Answers: Qb5-b1
{Alexander Alekhine, 1930}
7K/8/7k/1Q1b4/3r1R2/6R1/8/8 w - - 0 1

4 #2
//@Answers: Nc6-e5
{Edith Elina Helen Baird, Shoreditch Citizen, 1889, 2nd Prize}
1B6/2n5/p1N1P2R/P1K3N1/4Pk2/1Q2p2p/6nP/1B4R1 w - - 0 1

5 #2
//@Answers: Qd1-g4
{Comins Mansfield, El Ajedrez Español, 1944, no. 200, 1st Prize}
8/1K3p2/3p4/1n6/R1bpkP1N/4P2n/1PR5/1BBQ2bq w - - 0 1

6 #2
//@Answers: Ba7-b8
{Comins Mansfield, The Problemist, 1953, no. 3391, 2nd Prize}
4q3/Bp2R3/8/1B6/3PN2Q/3PkP2/2RN2bK/2b5 w - - 0 1

7 #2
//@Answers: Qe4:b7
{Milan R. Vukcevich, Liga Problemista, 1998}
3b4/1p1BRK1p/3kpp2/Bp3R2/4Q2r/N7/6n1/4rb1q w - - 0 1

8 #2
//@Answers: Rf5-f7
{Leonid Kubbel, Club de Belgrade, 1928, 1st Prize, ex aequo, 1928-1929}
4K2R/8/6B1/2b2Rp1/Q3N1k1/3pqn1p/8/5N1r w - - 0 1

9 #2
//@Answers: Nf3-h4
{Emanuel Lasker, Lasker's Chess Magazine, 1906}
q7/4b1n1/3p4/6P1/R2N1k2/2p2N2/5PQ1/2K5 w - - 0 1

10 #2
//@Answers: Rc6-c7
{Vladimir Bron, Shakhmaty v SSSR, 1932, no. 23-24/1502}
7r/5N2/2R1p1N1/1B1k2Kb/2pp1Qn1/b1B5/4R3/2qr1n2 w - - 0 1

11 #2
//#TAGS
//#castling
//@Answers: 0-0-0
{Thomas Rayner Dawson, The Westminster Gazette, 1915}
1r6/1pB5/pPPN4/k7/1p6/np6/1N2B3/R3K3 w Q - 0 1

12 #2
//#TAGS
//#castling
//@Answers: 0-0
{Thomas Rayner Dawson, The Chess Amateur, 1915}
6Rb/6n1/5B2/5n2/5Np1/6k1/4P1N1/4K2R w K - 0 1

13 #2
//#TAGS
//#castling
//@Answers: 0-0
{Thomas Rayner Dawson, 1918}
4n3/7N/1p5Q/1Prpk1p1/p2N4/B4Pp1/8/3RK2R w K - 0 1

14 #2
//#TAGS
//#castling
//@Answers: 0-0-0
{Thomas Rayner Dawson, Hampstead and Highgate Express, 1912}
8/p5p1/P2QPqP1/3P1P2/2pk3N/R2P2B1/3P2Nn/R3K1b1 w Q - 0 1

15 #2
//#TAGS
//#castling
//@Answers: 0-0-0
{Samuel Loyd, Detroit Free Press, 1879-07-04, no. 622}
1Q6/5p2/4PP2/3k4/1P4N1/3N4/1PB5/R3K3 w Q - 0 1

16 #2
//@Answers: Qc8-e6
{Emanuel Lasker, Schweizerische Schachzeitung, 1900-10}
2Q5/8/8/8/4k3/8/4N3/R3K2R w KQ - 0 1

17 #2
//@Answers: Qa2-a8
{Leonid Kubbel, 64, 1940, no. 6/290, 1st Comm., 1939-1940}
6R1/8/2N1n1bN/1Bp1P3/2r2P1p/2p1Pk1p/Q6P/2B1K2R w K - 0 1

18 #2
//@Answers: Bb7-c6
{Thomas Rayner Dawson, Allgemeine Zeitung Chemnitz, 1925}
r3k3/pB1pp1K1/N3r1p1/3Qp3/8/8/8/8 w q - 0 1

19 #2
//@Answers: Bh7-g6
{Thomas Rayner Dawson, Allgemeine Zeitung Chemnitz, 1925}
4k2r/1p2pNpB/7R/1K1Q2Pr/8/8/8/8 w k - 0 1

20 #2
//@Answers: Ne6-d4
{Comins Mansfield, Schach-Echo, 1971, no. 6801}
r3k2r/3ppp2/1R1PN2P/B3Q3/8/5K2/1b6/8 w kq - 0 1

21 #2
//#TAGS
//#underpromotion
//@Answers: e7:f8B
{Pál Benkő, Sakkélet, 1994}
5r2/3PP3/4kNN1/6K1/8/8/8/8 w - - 0 1

22 #2
//#TAGS
//#underpromotion
//@Answers: c7-c8B
{Vladimir Bron, Kárpáti Igaz Szó, 1969}
8/2P4R/2Pk4/Q7/8/8/8/K7 w - - 0 1

23 #2
//#TAGS
//#underpromotion
//@Answers: b7-b8N
{Thomas Rayner Dawson, The Chess Amateur, 1920}
K3Nk2/PP2p3/4Q3/8/8/8/8/8 w - - 0 1

24 #2
//#TAGS
//#underpromotion
//@Answers: b7-b8N
{Samuel Loyd, American Chess-Nuts, 1868, no. 317 (two-movers)}
n3k2r/1Pb1p3/1p2Q3/1K1B4/8/8/8/8 w k - 0 1

25 #2
//#TAGS
//#underpromotion
//@Answers: g7-g8N
{Comins Mansfield, Die Schwalbe, 1977, no. 2273, Comm.}
5b2/r2p2PK/3NR3/1QNk4/2p1r1p1/2P2Rn1/4p3/1b5B w - - 0 1

26 #2
//#TAGS
//#promotion
//@Answers: h7-h8Q
{André Chéron, Journal de Genève, 1974-11-15}
1BrR1Nr1/1pP2RPP/2p4p/N3k3/1pP5/2p2P1p/1n2K1bP/4Q2n w - - 0 1

27 #2
//#TAGS
//#en passant
//@Answers: a5:b6
{Pál Benkő, Games, 1996}
kbN5/n1p5/B1N5/PpK5/8/8/8/8 w - B6 0 1

28 #2
//#TAGS
//#en passant
//@Answers: g5:f6
{Thomas Rayner Dawson, Falkirk Herald, 1914}
4k3/1p2P2p/2N1P1N1/2PpKpP1/3PpP2/4P3/4P3/8 w - F6 0 1

29 #2
//#TAGS
//#en passant
//@Answers: g5:f6
{Thomas Rayner Dawson, The British Chess Magazine, 1913}
qrrb2N1/pnppR2B/2ppb2B/3R1pPp/1P2kPpQ/PK2P3/2P3P1/8 w - F6 0 1

30 #2
//#TAGS
//#en passant
//@Answers: b2-b4
{Leonid Kubbel, Shakhmaty, 1923, no. 3-4/43}
n2N4/p7/k7/3N4/p2P4/n1Q1b3/1P2R3/K4B2 w - - 0 1

31 #2
//#TAGS
//#en passant
//@Answers: e2-e4
{Samuel Loyd, Seaforth Expositor, 1868}
4n1br/7Q/4p3/K7/2kp1pNR/1Np5/B1prP3/8 w - - 0 1

32 #2 ALLSOLUTIONS
//@Answers: Ng5-e6, Ng5-f3
{Pál Benkő & György Páros, Schach-Echo, 1975}
8/3P2pq/2bp3B/R5NQ/3k2P1/2R5/1P2rp1K/5B2 w - - 0 1

33 #2 ALLSOLUTIONS
//#TAGS
//#cooked
//#promotion
//@Answers: f5-f6, f7-f8Q
{Comins Mansfield, Tukor, 1936}
3rN1r1/1P1k1P1R/2p1b3/B1PN1P2/K5pb/3Q4/8/8 w - - 0 1

34 #2 ALLSOLUTIONS
//#TAGS
//#cooked
//@Answers: Bb3-c2, Ne2-d4
{Thomas Rayner Dawson, Chess, 1944}
8/b7/4p3/1Rnn1k1K/1Q4N1/1B2r3/4N2B/8 w - - 0 1

35 #3
//@Answers: Qf4-f5
{Alexander Alekhine, K Novoi Armii, 1920-05-05, no. 3/3}
R1K5/5k2/2ppNpNp/7p/3P1Q2/8/2b5/b7 w - - 0 1

36 #3
//@Answers: Nc3-e4
{Richard Réti, Časopis českých šachistů, 1910, no. 677}
8/2Q5/3pp1n1/3N1p2/3k1p2/1PN5/1P6/5K2 w - - 0 1

37 #3
//@Answers: Ka4-a3
{Sámuel Gold & Richard Réti & Sigmund Steiner, Neues Wiener Tagblatt, 1908, no. 2784}
8/r1n2pp1/p2Q4/P2p4/K2k3N/4p3/4PN2/8 w - - 0 1

38 #3
//@Answers: Kd1-c2
{Alexey Troitzky, Shakhmatny Zhurnal, 1893}
8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1

39 #3
//@Answers: Qd2-f2
{Leonid Kubbel, Národní Listy, 1911-06-25, no. 173/687}
8/6N1/2P1pBp1/8/1P2k3/2P5/2KQ4/8 w - - 0 1

40 #3
//@Answers: Qh7-h4
{Vladimir Bron, Československý šach, 1958, 1st Prize}
8/4b1pQ/4p3/4p3/kB2R1p1/Np6/8/1K6 w - - 0 1

41 #3
//@Answers: Nc3:e4
{Milan R. Vukcevich, Phénix, 1997, 1st Prize}
3Nb3/8/n1pQ1pp1/1Rr1rk1p/4p2P/1pN3PP/1BR1K3/1B6 w - - 0 1

42 #3
//@Answers: Nc3-b5
{Milan R. Vukcevich, Chess Life, 1985, 2nd Prize}
KQNrb3/1p4p1/2P1P1R1/4Pk1B/1bp2B2/2N2PP1/6n1/8 w - - 0 1

43 #3
//@Answers: Nh6-f5
{André Chéron, Hamburgischer Correspondent, 1930-07-13}
5B1R/8/7N/8/8/2b5/p1K5/k7 w - - 0 1

44 #3
//@Answers: Qh5-h3
{Edith Elina Helen Baird, The Illustrated London News, 1896-05-02}
8/1K4B1/8/7Q/4k3/P7/8/5N2 w - - 0 1

45 #3
//@Answers: Bb8-e5
{Pál Benkő, Chess Life, 1968}
1B6/7R/2p5/2P3p1/4B1kP/8/5K2/8 w - - 0 1

46 #3
//#TAGS
//#castling
//@Answers: 0-0-0
{Thomas Rayner Dawson, Vita Postelegrafonica, 1929}
2B5/6p1/6p1/1pp3pk/1P2P1Nb/2p1P3/2P2PP1/R3K2Q w Q - 0 1

47 #3
//#TAGS
//#castling
//@Answers: 0-0
{Thomas Rayner Dawson, The Chess Amateur, 1923}
3kN3/3Pp3/2p1Pp2/5p2/1p3P1Q/4p3/P3P3/4K2R w K - 0 1

48 #3
//#TAGS
//#castling
//@Answers: 0-0-0
{Milan R. Vukcevich, Chess By Milan, 1969}
q7/1p1B4/pP1p1pn1/pP6/k7/p1P3p1/P3P1bb/R3K1BQ w Q - 0 1

49 #3
//@Answers: d2-d4
{Samuel Loyd, Chess Monthly, 1858}
8/8/8/8/7k/8/PPPPPPPP/RNBQKBNR w KQ - 0 1

50 #3
//@Answers: Ba7-e3
{Samuel Loyd, La Stratégie, 1867-10-15, no. 55}
r3k2r/B3p1p1/4P2p/5N1P/8/5K2/1Q6/8 w kq - 0 1

51 #3
//#TAGS
//#underpromotion
//@Answers: a7-a8B
{Samuel Loyd, La Stratégie, 1867-06-15, no. 31}
8/PP3k2/5P2/5K2/8/8/8/8 w - - 0 1

52 #3
//#TAGS
//#underpromotion
//@Answers: f7-f8R
{Samuel Loyd, La Stratégie, 1867-06-15, no. 30}
8/5PkP/4K3/8/5P2/8/8/8 w - - 0 1

53 #3
//#TAGS
//#underpromotion
//@Answers: b7-b8N
{Samuel Loyd, La Stratégie, 1867-06-15, no. 32}
8/1P3P2/Pk6/8/1K6/8/8/8 w - - 0 1

54 #3
//#TAGS
//#underpromotion
//@Answers: e7-e8R
{Pál Benkő, Chess Life & Review, 1970}
8/4P3/3k1p2/3N1B2/3P1K2/4N3/8/8 w - - 0 1

55 #3
//#TAGS
//#underpromotion
//@Answers: h7-h8N
{Samuel Loyd, Detroit Free Press, 1876-07-01, no. 80}
6K1/7P/8/1p4Q1/5N2/1P6/6pP/4Rbbk w - - 0 1

56 #3
//#TAGS
//#en passant
//@Answers: c5:d6
{Thomas Rayner Dawson, Magyar Sakkujság, 1913-07-05, no. 7/701}
NKB5/rbp2pp1/pBR1p3/b1Pp4/QNk1P3/qp2P3/RPP2PP1/n7 w - D6 0 1

57 #3
//#TAGS
//#en passant
//@Answers: Qa4-b5
{Emanuel Lasker, Checkmate, 1903}
2b5/2p5/3R4/3pkp2/Q1P2p2/B4K2/8/8 w - - 0 1

58 #3
//#TAGS
//#en passant
//@Answers: e2-e4
{Thomas Rayner Dawson, Magyar Sakkujság, 1913-01-10, no. 1/518}
8/1R1p4/8/k1NKp3/1p1p4/8/1PP1P3/8 w - - 0 1

59 #3 ALLSOLUTIONS
//#TAGS
//#cooked
//#promotion
//@Answers: b7-b8Q, c7-c8Q
{Samuel Loyd, The Philadelphia Times, 1881-02-27, no. 111}
8/1PP5/Pk6/8/1K6/8/8/8 w - - 0 1

60 #3 ALLSOLUTIONS
//@Answers: Kc1-b1, Kc1-b2, Kc1-c2, Kc1-d1, Kc1-d2, Nc3-d5
{Thomas Rayner Dawson, Asymmetrie, 1927}
2k5/2p5/2Q5/8/8/2N5/8/2K5 w - - 0 1

61 #4
//@Answers: Rb2-b8
{Milan R. Vukcevich, Schach (magazine), 1950, 2nd Prize}
8/8/8/8/4p3/2Pp3P/KRpp2Bp/2kb3Q w - - 0 1

62 #4
//@Answers: Kh1-g2
{Pál Benkő, Themes 64, 1972, 1st Prize}
4bQ1N/4pp2/3r1p1N/q4ppR/2BP1k1B/p4PR1/3P1b2/7K w - - 0 1

63 #4
//@Answers: Kc2-d3
{Samuel Loyd, The Boston Globe, Centennial Tourney, 1876-12-06, no. 72, 1st Prize}
7Q/8/4P1p1/3P1pp1/1r4k1/1Bp2p2/1PK2P2/6N1 w - - 0 1

64 #4
//@Answers: Qd7-d2
{Léonce Lamérat & André Chéron, Gazette de Lausanne, 1932, 1st Prize}
b7/3Q4/8/4K3/8/4P3/7p/6kN w - - 0 1

65 #4
//@Answers: h2-h3
{Milan R. Vukcevich, U.S. Problem Bulletin, 1984, 1st Prize}
4N3/bp2p2p/1k6/RBNP4/1P1p1pbK/P1p3P1/2qr1pPP/2n2n2 w - - 0 1

66 #4
//#TAGS
//#castling
//@Answers: 0-0-0
{Vladimir Bron, 64, 1976-11, no. 47/69}
8/p7/k1pN1p2/P1P1pP2/3pp3/1PB1P3/4P3/R3K3 w Q - 0 1

67 #4
//#TAGS
//#castling
//@Answers: 0-0-0
{Samuel Loyd, American Chess Journal, 1877}
b7/NkB5/pP2p3/pP1p4/P2P4/8/2N5/R3K3 w Q - 0 1

68 #4
//#TAGS
//#castling
//@Answers: 0-0
{Thomas Rayner Dawson, The Chess Amateur, 1923}
8/8/8/1PNkp3/P3N1P1/4PPPP/5BBQ/4K2R w K - 0 1

69 #4
//#TAGS
//#castling
//@Answers: 0-0-0
{Samuel Loyd, American Chess Journal, 1877-12, no. 345v}
b5rn/1kPBpp2/pP4p1/PR1Pp3/PP2P3/8/2NP4/R3K3 w Q - 0 1

70 #4
//#TAGS
//#promotion
//@Answers: g7-g8Q
{Alexey Troitzky, Novoe Vremya (St Petersburg), 1895}
8/4pkPp/7B/3K4/8/8/8/8 w - - 0 1

71 #4
//#TAGS
//#promotion
//@Answers: b7-b8Q
{Pál Benkő, Sakkélet, 1998, no. 3-4/6419}
7r/1PPPPP2/P7/8/R7/7B/6Pp/K6k w - - 0 1

72 #4
//#TAGS
//#underpromotion
//@Answers: b7-b8N
{Samuel Loyd, Texas Siftings, 1888}
8/1PPp4/P7/1P3PB1/2R3P1/2NNnPp1/1pBkPpp1/1Kb2rR1 w - - 0 1

73 #4
//#TAGS
//#en passant
//@Answers: Bf2-e1
{Samuel Loyd, The Chess Monthly, 1857-09, no. 38}
n4r1N/1ppR4/5p1r/3PkPpq/4B3/3PP1bp/2P1nBPN/1K6 w - - 0 1

74 #4 ALLSOLUTIONS
//@Answers: Kf4-f5, Bh6-g5
{Bernhard Horwitz, The New Chess Player, 1852}
8/8/5R1B/8/5K1k/5R2/6r1/8 w - - 0 1

75 #5
//#TAGS
//#en passant
//@Answers: a2-a4
{Thomas Rayner Dawson, British Chess Federation 31st Tourney, 4th HM}
kB1N4/3N1p2/3p1Pp1/8/1pP5/8/PP6/K7 w - - 0 1

76 #5
//#TAGS
//#en passant
//@Answers: Nf1-d2
{Samuel Loyd, The Era (London), 1863-12-27}
nB1b1r1n/1PPpQPpR/B2P1pp1/K3Rrk1/4p3/4N1P1/5P1P/5N1q w - - 0 1

77 #5 ALLSOLUTIONS
//@Answers: Na6-c5, Na6-c7
{Bernhard Horwitz, The Chess Player, 1851}
8/8/N1N5/8/8/8/8/k1KB4 w - - 0 1

78 #5
//@Answers: Qa3-f8
{Samuel Loyd, The Chess Monthly, 1857-02, no. 12}
8/8/8/8/8/Q7/4p3/5k1K w - - 0 1

79 #5
//@Answers: Ne3-c2
{André Chéron, L'Illustration, 1936-01-04}
2k5/2B5/1P6/6K1/3R4/4Nb2/8/8 w - - 0 1

80 #5
//@Answers: Rd7-d4
{Vladimir Bron, Východoslovenské noviny, 1969-10-31, no. 46}
8/3R2p1/p1B5/P1P5/P7/kpP3P1/1p6/1K6 w - - 0 1

81 #5
//@Answers: Rg1-g7
{Milan R. Vukcevich, Milan Trivanovič MT, 1982, 1st Prize}
N1r1N3/8/2r5/4RP2/P1kp4/2P5/1PP5/5KR1 w - - 0 1

82 #5
//@Answers: Nd2-e4
{Milan R. Vukcevich, U.S. Problem Bulletin, 1987, 1st Prize}
8/N2k1K2/pP1ppBp1/5p2/b5r1/p1p2pP1/Q1BN4/1n2r3 w - - 0 1

83 #5
//@Answers: Qg4-b4
{Samuel Loyd, Paris Ty., 1878, 3rd Prize}
7r/3B4/k7/8/6Qb/8/Kn6/6R1 w - - 0 1

84 #5
//@Answers: Qe6-h6
{Samuel Loyd, The Chess Monthly, 1857-11, no. 47, 1st Prize}
Kn6/Pp5P/4Q3/2nb1ppk/4RP1P/8/5ppb/6r1 w - - 0 1

85 #6
//#TAGS
//#underpromotion
//@Answers: a7-a8R
{Alexey Troitzky, Tidskrift för Schack, 1917}
8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1

86 #6
//@Answers: d2-d4
{Pál Benkő, Die Schwalbe, 1973-08, no. 22/1058}
8/6kP/6P1/6K1/8/8/3PP3/8 w - - 0 1

87 #6 ALLSOLUTIONS
//@Answers: Kg3-g4, Kg3-h4
{Bernhard Horwitz, Chess Studies, 1851}
8/8/8/8/4p3/4N1K1/5p2/5N1k w - - 0 1

88 #6
//@Answers: Qc2-e2
{Vladimir Bron, Locker-Gedenkturnier, 1975, 1st Prize}
8/8/8/1K1p4/4p3/8/2Q4p/6bk w - - 0 1

89 #6
//@Answers: Kf4-e5
{Thomas Rayner Dawson, The Chess Amateur, 1924, Honorable Mention}
5k2/4NpN1/5B2/5b2/5K2/8/8/8 w - - 0 1

90 #6
//@Answers: Ng3-e2
{Milan R. Vukcevich, Die Schwalbe, 1981, no. 3359}
R7/2pK4/4N3/2pkpn2/2p1p2b/nB2p1N1/2P4r/2r2q2 w - - 0 1

91 #6
//@Answers: Rd3-b3
{André Chéron, Journal de Genève, 1936-06-30}
N2r4/8/8/8/7P/3R1NK1/8/7k w - - 0 1

92 #8
//#TAGS
//#endgame
//@Answers: Qb1-f5
{Queen against bare king, depth to mate checked by a retrograde table of all such endings: the only move that mates in 8}
8/8/8/8/8/5k2/8/KQ6 w - - 0 1

93 #9
//#TAGS
//#endgame
//@Answers: Ka1-b2
{Queen against bare king, depth to mate checked by a retrograde table of all such endings: only the king move mates in 9}
8/8/5k2/8/8/8/8/KQ6 w - - 0 1
