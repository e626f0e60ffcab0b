// Speed matching: while LsParaMatch is on, the laser power follows the robot's speed through
// the table PowerData1 (5 mm/s: 800 W, 20 mm/s: 1200 W, 40 mm/s: 2000 W).
PROC main()
  MoveL(pStart, v200, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsParaMatch("PowerData1");
  LsMoveL(p2, v10, fine, tool0, wobj0);
  LsMoveL(p3, v40, fine, tool0, wobj0);
  LsMoveL(pEnd, NULL, fine, tool0, wobj0);
  LaserOff();
ENDPROC
