// Lines the checker refuses: a plain move inside a weld, a switch outside one, no LaserOff.
PROC main()
  LsParaSet("LsData2", "Pos");
  LaserOn("LsData1");
  MoveL(p2, v100, fine, tool0, wobj0);
  LsMoveL(p3, NULL, fine, tool0, wobj0);
  LaserOn("LsData2");
ENDPROC
