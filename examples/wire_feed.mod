// Wire forward and back: feed 20 mm/s for 500 ms, then retract 20 mm/s for 300 ms.
PROC main()
  MoveL(pStart, v200, fine, tool0, wobj0);
  LsWireFwd(20, 500);
  LsWireBwd(20, 300);
  MoveL(pHome, v200, fine, tool0, wobj0);
ENDPROC
