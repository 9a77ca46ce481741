#pragma once

// Waits of the module search and the link check, in milliseconds. Tests may
// shorten a wait whose length is not what they test.
struct WifiTiming {
    int checkReplyMs = 2000;  // each wait for a module's reply in a link check
    int listenMs = 100;       // each wait for a search reply
    int quietWaits = 5;       // more quiet waits in a row than this end the listening
    int searchListenLimitMs = 3000; // the listening ends by then even while replies keep coming
    int searchReceiveMs = 1000;
    int checkPolls = 31;      // polls for the link checks of a search
    int checkPollPauseMs = 100;
};
