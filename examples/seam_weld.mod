// A seam weld: a straight section, then a half circle, welded in one pass.
PROC main()
  MoveJ(pHome, v500, fine, tool0, wobj0);
  MoveL(pStart, v200, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsMoveL(pMid, NULL, fine, tool0, wobj0);
  LsMoveC(pArcVia, pArcEnd, NULL, fine, tool0, wobj0);
  LaserOff();
  MoveL(pHome, v200, fine, tool0, wobj0);
ENDPROC
