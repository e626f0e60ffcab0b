// Numbers in the forms the runtime reads: signs, leading zeros, hexadecimal, binary exponents.
PROC main()
  LsWireFwd(+0100, 0x2710);
  LsWireBwd(0x1p-1, -0);
  LaserOn("LsData1", 0x1388);
  MoveL(p1, v200, fine, tool0, wobj0);
  LaserOn("LsData1", -0x1);
  LsMoveL(p2, NULL, z10, tool0, wobj0);
  LsParaSet("LsData2", "Time", 0x400);
  LsParaSet("LsData2", "Pos", -0x1);
  LsMoveCF(p3, p4, 0xE10, "RotAxis", v40, z10, tool0, wobj0);
  LsMoveCF(p1, p2, 3600.001, "FixedAxis", v40, fine, tool0, wobj0);
  LaserOff();
ENDPROC
