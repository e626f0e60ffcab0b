#pragma once
// The operator level that the configuration pages need to change the controller's settings.

// True at operator level 3 or more. Below, the warning "Insufficient user permissions!" is shown
// and false returned. Read at each Save: the level may have dropped since the page was shown.
bool operatorMaySave();
