// Spot welds, a path weld with a negative wait, and wire forward and back, in two routines.
PROC main()
  MoveL(p1, v200, fine, tool0, wobj0);
  LaserOn("LsData1", 500);
  MoveC(p2, p3, v200, fine, tool0, wobj0);
  LaserOn("LsData2", 0);
  wire();
ENDPROC
PROC wire()
  LsWireFwd(20, 500);
  LsWireBwd(20, 300);
  LaserOn("LsData1", -1);
  LsMoveL(p4, NULL, fine, tool0, wobj0);
  LaserOff();
ENDPROC
