// Two spot welds: the robot stops on each spot, the laser stays on for 500 ms, then moves on.
PROC main()
  MoveL(pSpot1, v200, fine, tool0, wobj0);
  LaserOn("LsData1", 500);
  MoveL(pSpot2, v200, fine, tool0, wobj0);
  LaserOn("LsData1", 500);
  MoveL(pHome, v200, fine, tool0, wobj0);
ENDPROC
