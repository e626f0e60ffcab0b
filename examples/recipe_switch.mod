// A recipe switch inside one weld: to LsData2 in a 300 ms ramp, then back to LsData1 over the
// length of the next move.
PROC main()
  MoveL(pStart, v200, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsMoveL(p2, NULL, fine, tool0, wobj0);
  LsParaSet("LsData2", "Time", 300);
  LsMoveL(p3, NULL, fine, tool0, wobj0);
  LsParaSet("LsData1", "Pos");
  LsMoveL(pEnd, NULL, fine, tool0, wobj0);
  LaserOff();
ENDPROC
