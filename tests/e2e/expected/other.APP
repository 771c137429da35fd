                            -- - dravlen temple -- ka!
  ____     ____      ____    _     _   _       _____   __   _    ____    .
 |  _ \   |  _ \    / __ \  | |   | | | |     |  ___| |  \ | |  / ___|     .
 | | \ \  | |_) |  | (__) | \ \   / / | |     | |__   |   \| | ( (__       :
 | |  | | |  _ /   |  __  |  \ \_/ /  | |     |  __|  | |\   |  \__ \    --:--
 | |_/ /  | | \ \  | |  | |   \   /   | |___  | |___  | | \  |  ___) )     : .
 |____/   |_|  \_\ |_|  |_|    \_/    |_____| |_____| |_|  \_| |____/       .
   _______    ____    _     _    ____     ____   _   __     ------- --- -- -
  |__   __|  / __ \  | |   | |  / __ \   / ___| | | / /     ------ --- -- -
     | |    | |  | | \ \   / / | (__) | ( (__   | |/ /      -------- --- -- -
     | |    | |  | |  \ \_/ /  |  __  |  \__ \  |   (       -------- --- -- -
     | |    | |__| |   \   /   | |  | |  ___) ) | |\ \      ------- --- -- -
     |_|     \____/     \_/    |_|  |_| |____/  |_| \_\     ------ --- -- -
      d r a v l e n s   t o v a s k   o t h e r   a p p l i c a t i o n    
            d e v e l o p e d   u s i n g   d r a v - a p p   vO.1         

personal information -->
 - handle: Cyber Den
 - real name: Kim
 - past groups: -
 - present groups: -
 - email address: sysop@example.org

specify "other" (6 lines of comment) -->
 - Cyber Den BBS
 - +1 555 0100
 - 28800 baud
 - open nightly
 - ansi and ascii areas
 - thanks
