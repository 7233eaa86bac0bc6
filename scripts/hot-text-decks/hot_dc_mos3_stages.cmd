hot_dc_mos3_stages.cir /D
