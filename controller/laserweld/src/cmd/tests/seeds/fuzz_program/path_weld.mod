// A path weld over all three weld moves, around the circle through p1 to p4.
PROC main()
  MoveJ(p1, v500, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsMoveL(p2, NULL, z10, tool0, wobj0);
  LsMoveC(p3, p4, v40, fine, tool0, wobj0);
  LsMoveCF(p1, p2, 90.5, "RotAxis", v40, z10, tool0, wobj0);
  LsMoveCF(p3, p4, -45, "ConstPose", NULL, fine, tool0, wobj0);
  LaserOff();
  MoveL(p1, v200, fine, tool0, wobj0);
ENDPROC
