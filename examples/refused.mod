// Refused by the program checker before anything moves: a plain MoveL inside a weld (between
// LaserOn and LaserOff only weld moves are allowed).
PROC main()
  MoveL(pStart, v200, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsMoveL(p2, NULL, fine, tool0, wobj0);
  MoveL(p3, v100, fine, tool0, wobj0);
  LaserOff();
ENDPROC
