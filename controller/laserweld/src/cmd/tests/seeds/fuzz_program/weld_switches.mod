// Recipe switches by time and along the next move, speed matching on and off.
PROC main()
  MoveL(p1, v200, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsParaMatch("PowerData1");
  LsMoveL(p2, v10, fine, tool0, wobj0);
  LsParaSet("LsData2", "Time", 300);
  LsMoveL(p3, v40, fine, tool0, wobj0);
  LsParaSet("LsData1", "Pos");
  LsMoveL(p4, NULL, fine, tool0, wobj0);
  LsParaMatchOff();
  LaserOff();
ENDPROC
